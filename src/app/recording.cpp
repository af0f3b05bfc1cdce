/*
 * Carries a session's starting conditions into a recording and back out for a replay.
 * RecordingHeader and ApplyRecordingHeader are the two directions for the options; the second must
 * run before a session is built from them. RestoreRecordedStore does the same for the saved values
 * once a store is open.
 */
#include "app/recording.h"

#include <random>
#include <system_error>

namespace lb {

ScriptHeader RecordingHeader(const SessionOptions& options, float dt, const PersistentStore& store) {
  ScriptHeader header;
  header.seed = options.seed;
  header.dt = dt;
  header.screenWidth = options.screenWidth;
  header.screenHeight = options.screenHeight;
  header.camera = options.gallery.cameraAvailable;
  // Without a picture folder the field stays unset, and a replay then keeps the folder its own
  // options name.
  if (options.gallery.pictureFolder) header.gallery = *options.gallery.pictureFolder;
  header.store = store.Entries();
  return header;
}

void ApplyRecordingHeader(const ScriptHeader& header, SessionOptions& session, float& dt, bool seedGiven,
                          bool dtGiven) {
  if (!seedGiven) session.seed = header.seed;
  if (!dtGiven) dt = header.dt;
  session.screenWidth = header.screenWidth;
  session.screenHeight = header.screenHeight;
  if (header.camera) session.gallery.cameraAvailable = *header.camera;
  if (header.gallery) session.gallery.pictureFolder = *header.gallery;
}

void RestoreRecordedStore(const ScriptHeader& header, PersistentStore& store) {
  // No recorded store leaves the present one alone, whereas a recorded store with no entries still
  // empties it.
  if (!header.store) return;
  store.DeleteAll();
  for (const PersistentStore::Entry& entry : *header.store) {
    switch (entry.type) {
      case PersistentStore::Entry::Type::integer: store.SetInt(entry.key, entry.intValue); break;
      case PersistentStore::Entry::Type::floating: store.SetFloat(entry.key, entry.floatValue); break;
      case PersistentStore::Entry::Type::text: store.SetString(entry.key, entry.textValue); break;
    }
  }
  store.Save();
}

void RecordFrame(InputRecorder& recorder, Engine& engine) {
  // Compared with the state after EndFrame, so the error is logged only on the frame where
  // recording first fails.
  const bool failedBefore = recorder.Failed();
  recorder.EndFrame(engine.time().time);
  if (!failedBefore && recorder.Failed()) engine.log().Error(recorder.Error());
}

ReplayFolder::ReplayFolder() {
  std::random_device entropy;
  std::error_code noTemp;
  const std::filesystem::path base = std::filesystem::temp_directory_path(noTemp);
  if (noTemp) return;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path candidate = base / ("lustrabee-replay-" + std::to_string(entropy()));
    std::error_code error;
    // False also when the name already exists, so another number is tried. The object thus owns
    // only a folder it created, which matters because the destructor deletes everything in it.
    if (std::filesystem::create_directory(candidate, error)) {
      folder = std::move(candidate);
      return;
    }
  }
}

ReplayFolder::~ReplayFolder() {
  if (folder.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace lb
