#include <gtest/gtest.h>
#include "platform/engine.h"
TEST(EngineSmoke, Steps) { lb::Engine e; e.Step(1/60.f); EXPECT_EQ(e.time().frameCount, 1); }
