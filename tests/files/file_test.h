// The base of the file-level tests: no fault armed and no I/O status when a
// test begins, no fault and no critical-error handler left when it ends,
// and a scratch directory for its fixtures.
#pragma once

#include <gtest/gtest.h>

#include "files/fileservices.h"
#include "files/scratch_dir.h"
#include "platform/faults.h"
#include "platform/platform.h"

class FileTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::faults::clear();
        ioStatus = 0;
    }
    void TearDown() override {
        platform::faults::clear();
        platform::setCriticalErrorHandler(nullptr);
    }

    ScratchDir dir;
};
