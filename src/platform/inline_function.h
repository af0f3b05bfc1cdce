#pragma once
// A copyable callable like std::function, but with room for a few references and values of
// its own: a callable that fits in Capacity bytes lives inside it, so making, copying and
// replacing one takes nothing from the heap. std::function keeps only two pointers' worth,
// so a tween's "a reference, a start and a goal" went to the heap every time one started,
// which a hint that starts a glide every frame turned into allocations every frame.
// A callable too large still works; it lives on the heap as with std::function.

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace lb {

template <class Signature, std::size_t Capacity>
class InlineFunction;

template <class R, class... Args, std::size_t Capacity>
class InlineFunction<R(Args...), Capacity> {
 public:
  InlineFunction() = default;
  InlineFunction(std::nullptr_t) {}

  template <class F>
    requires(!std::is_same_v<std::decay_t<F>, InlineFunction> && std::is_invocable_r_v<R, std::decay_t<F>&, Args...>)
  InlineFunction(F&& f) {  // NOLINT: converts implicitly, as std::function does
    using Fn = std::decay_t<F>;
    if constexpr (std::is_constructible_v<bool, const Fn&>) {
      // An empty std::function or a null function pointer stays empty here too.
      if (!static_cast<bool>(f)) return;
    }
    if constexpr (Fits<Fn>()) {
      ::new (static_cast<void*>(storage)) Fn(std::forward<F>(f));
      ops = &InlineOps<Fn>::table;
    } else {
      *reinterpret_cast<Fn**>(storage) = new Fn(std::forward<F>(f));
      ops = &HeapOps<Fn>::table;
    }
  }

  InlineFunction(const InlineFunction& other) : ops(other.ops) {
    if (ops) ops->copy(storage, other.storage);
  }
  InlineFunction(InlineFunction&& other) noexcept : ops(other.ops) {
    if (ops) ops->move(storage, other.storage);
    other.Reset();
  }
  InlineFunction& operator=(const InlineFunction& other) {
    if (this != &other) {
      Reset();
      if (other.ops) other.ops->copy(storage, other.storage);
      ops = other.ops;
    }
    return *this;
  }
  InlineFunction& operator=(InlineFunction&& other) noexcept {
    if (this != &other) {
      Reset();
      if (other.ops) other.ops->move(storage, other.storage);
      ops = other.ops;
      other.Reset();
    }
    return *this;
  }
  InlineFunction& operator=(std::nullptr_t) {
    Reset();
    return *this;
  }
  ~InlineFunction() { Reset(); }

  R operator()(Args... args) const { return ops->invoke(storage, std::forward<Args>(args)...); }
  explicit operator bool() const { return ops != nullptr; }

  // Whether a callable of type F is kept inside rather than on the heap.
  template <class F>
  static constexpr bool Fits() {
    return sizeof(F) <= Capacity && alignof(F) <= alignof(std::max_align_t) &&
           std::is_nothrow_move_constructible_v<F>;
  }

 private:
  struct Ops {
    R (*invoke)(const void* self, Args&&... args);
    void (*copy)(void* to, const void* from);
    void (*move)(void* to, void* from) noexcept;
    void (*destroy)(void* self) noexcept;
  };

  template <class Fn>
  struct InlineOps {
    static Fn& Get(const void* self) { return *std::launder(reinterpret_cast<Fn*>(const_cast<void*>(self))); }
    static constexpr Ops table{
        [](const void* self, Args&&... args) -> R { return Get(self)(std::forward<Args>(args)...); },
        [](void* to, const void* from) { ::new (to) Fn(Get(from)); },
        [](void* to, void* from) noexcept { ::new (to) Fn(std::move(Get(from))); },
        [](void* self) noexcept { Get(self).~Fn(); },
    };
  };

  template <class Fn>
  struct HeapOps {
    static Fn*& Get(const void* self) { return *reinterpret_cast<Fn**>(const_cast<void*>(self)); }
    static constexpr Ops table{
        [](const void* self, Args&&... args) -> R { return (*Get(self))(std::forward<Args>(args)...); },
        [](void* to, const void* from) { *reinterpret_cast<Fn**>(to) = new Fn(*Get(from)); },
        [](void* to, void* from) noexcept {
          *reinterpret_cast<Fn**>(to) = Get(from);
          Get(from) = nullptr;
        },
        [](void* self) noexcept { delete Get(self); },
    };
  };

  void Reset() noexcept {
    if (ops) ops->destroy(storage);
    ops = nullptr;
  }

  static_assert(Capacity >= sizeof(void*), "room for at least the pointer of a callable on the heap");
  alignas(std::max_align_t) mutable unsigned char storage[Capacity];
  const Ops* ops = nullptr;
};

}  // namespace lb
