/*
 * Checks that the reference compressor encodes " in the " as the first dictionary code.
 */
#include "zumbrel/engine.h"

#include <gtest/gtest.h>

TEST(Compress, LongerPhraseWinsByTableOrder) {
    EXPECT_EQ(zumbrel::CompressReference(" in the "), "[15 01]");
}
