/*
 * Tests request and answer framing against fixed bytes: building request frames, building and
 * validating answer frames, reading an answer's data and status, and the wrap of the sequence
 * counter.
 */
#include "common/Frame.h"

#include "tests/support/Bytes.h"

#include <gtest/gtest.h>

using namespace ecrserial;

using testsupport::Bytes;

namespace {
const std::string kValidAnswer =
    Bytes({0x01, 0x30, 0x20, 0xFF, 0x31, 0x3B, 0x41, 0x42, 0x43, 0x04, 0x80,
           0x80, 0x80, 0x80, 0x80, 0x80, 0x05, 0x30, 0x35, 0x38, 0x3A, 0x03});
} // namespace

TEST(Frame, RequestFrameBytes) {
    EXPECT_EQ(BuildRequestFrame(0x20, Bytes({0xFF, 0x89, '5', ';', '1', ';'})),
              Bytes({0x01, 0x29, 0x20, 0xFF, 0x89, 0x35, 0x3B, 0x31, 0x3B, 0x05, 0x30, 0x32, 0x3B,
                     0x32, 0x03}));
    // LEN keeps only its low 8 bits past 220 request bytes.
    const std::string big = BuildRequestFrame(0x21, std::string(221, 'a'));
    // 230 is the 221 data bytes plus the nine framing bytes the first case adds around its six.
    // 221 + 0x23 is 256, whose low 8 bits are 0.
    EXPECT_EQ(big.size(), 230u);
    EXPECT_EQ(static_cast<unsigned char>(big[1]), (221 + 0x23) & 0xFF);
}

TEST(Frame, AnswerFrameMatchesKnownBytes) {
    Status s;
    s.fill(0x80);
    EXPECT_EQ(BuildAnswerFrame(0x20, 0xFF, "1;ABC", s), kValidAnswer);
}

TEST(Frame, ValidatesAnswers) {
    struct Case {
        const char* name;
        std::string collected;
        bool valid;
        std::string after; // the collection after the call
    };
    std::string badBcc = kValidAnswer;
    badBcc[20] = 0x3B;
    std::string zeroInData = kValidAnswer;
    zeroInData[6] = 0x00;
    std::string etxInData = kValidAnswer;
    etxInData[6] = 0x03;
    // IsValidAnswer edits its argument. Noise before or after a frame is cut away. A collection
    // with no preamble, a bad checksum or a terminator inside the data is emptied. An incomplete
    // one, including one whose terminator is hidden behind a zero byte, is kept to wait for more
    // bytes.
    const Case cases[] = {
        {"valid", kValidAnswer, true, kValidAnswer},
        {"short", kValidAnswer.substr(0, 16), false, kValidAnswer.substr(0, 16)},
        {"noise before", "\x7F\x16\x22" + kValidAnswer, true, kValidAnswer},
        {"noise after", kValidAnswer + "xy", true, kValidAnswer},
        {"no preamble", std::string(20, 'x'), false, ""},
        {"no terminator yet", kValidAnswer.substr(0, 21), false, kValidAnswer.substr(0, 21)},
        {"bad checksum", badBcc, false, ""},
        {"zero byte hides the terminator", zeroInData, false, zeroInData},
        {"terminator inside data", etxInData, false, ""},
    };
    for (const auto& c : cases) {
        std::string collected = c.collected;
        EXPECT_EQ(IsValidAnswer(collected), c.valid) << c.name;
        EXPECT_EQ(collected, c.after) << c.name;
    }
}

TEST(Frame, DataAndStatusOfAnswer) {
    EXPECT_EQ(AnswerData(kValidAnswer), "1;ABC");
    Status s;
    s.fill(0x80);
    EXPECT_EQ(AnswerStatus(kValidAnswer), s);
    Status t{0x20, 0x40, 0x41, 0x42, 0x43, 0x44};
    std::string empty = BuildAnswerFrame(0x55, 0xFF, "", t);
    // An answer with no data still yields empty data and the given status.
    ASSERT_TRUE(IsValidAnswer(empty));
    EXPECT_EQ(AnswerData(empty), "");
    EXPECT_EQ(AnswerStatus(empty), t);
}

TEST(Frame, SequenceWraps) {
    // Counts up to 0xFF and then restarts at 0x20, not at 0.
    EXPECT_EQ(NextSequence(0x20), 0x21);
    EXPECT_EQ(NextSequence(0xFE), 0xFF);
    EXPECT_EQ(NextSequence(0xFF), 0x20);
}
