/*
 * Tests the log of past messages: a ring of 128 entries read from the newest, a scroll offset into
 * it, rows that draw entries into text buffers, and the byte record it is saved as. Small helpers
 * add numbered entries, so a text such as "text2" tells at once which entry survived or was drawn.
 * Fake text buffers write their calls into one list, which shows both whether and in what order
 * the log draws. The record tests compare raw bytes, feed in damaged ones, and finally go through
 * the save container and the registry of saved objects.
 */
#include "game/novel/MessageLogManager.h"
#include "engine/core/QZSingleton.h"
#include "game/novel/NovelPorts.h"

#include "tests/game/state/StateTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;
using Bytes = std::vector<unsigned char>;

// Text buffers that trace every call as "<index> <call>" into one list.
class FakeBuffers : public ITextBufferManagerPort {
public:
    // The buffers share their owner's list by reference, so the trace keeps the order of calls
    // across different buffers. The index in front of each call tells them apart.
    class Buffer : public ITextBufferPort {
    public:
        Buffer(Texts& trace, int32_t index) : m_trace(trace), m_prefix(std::to_string(index)) {}
        void Begin() override { m_trace.push_back(m_prefix + " Begin"); }
        void ClearTexture() override { m_trace.push_back(m_prefix + " ClearTexture"); }
        void SetText(std::string_view text, int32_t r, int32_t g, int32_t b) override {
            m_trace.push_back(m_prefix + " SetText " + std::string(text) + " " + std::to_string(r) +
                              "," + std::to_string(g) + "," + std::to_string(b));
        }
        void End() override { m_trace.push_back(m_prefix + " End"); }
        void RevealAll() override { m_trace.push_back(m_prefix + " RevealAll"); }
        void ResetChars() override { m_trace.push_back(m_prefix + " ResetChars"); }
        void SetRevealCount(uint32_t count) override {
            m_trace.push_back(m_prefix + " SetRevealCount " + std::to_string(count));
        }
        // The two queries return 0 and leave no mark in the trace, so the expected lists contain
        // only calls that change a buffer.
        uint32_t GetRevealCount() override { return 0; }
        uint32_t GetCharCount() override { return 0; }

    private:
        Texts& m_trace;
        std::string m_prefix;
    };

    // Only the listed indices exist. A test leaves one out to see how the log treats a row whose
    // buffer is missing.
    explicit FakeBuffers(std::initializer_list<int32_t> indices) {
        for (int32_t index : indices) {
            m_buffers[index] = std::make_unique<Buffer>(trace, index);
        }
    }
    ITextBufferPort* GetBuffer(int32_t index) override {
        // find() is used because operator[] would insert an empty entry for an unknown index. The
        // null result is what the tests with missing buffers rely on.
        auto it = m_buffers.find(index);
        return it == m_buffers.end() ? nullptr : it->second.get();
    }
    void Clear() override { m_buffers.clear(); }

    // Tests clear this list after their set-up, so that only the calls of the step under test
    // remain.
    Texts trace;

private:
    std::map<int32_t, std::unique_ptr<Buffer>> m_buffers;
};

// Fills the slot that Push() hands out. Without a voice the string is left empty, which is what
// HasVoice() reports as no voice.
void AddLine(CMessageLogManager& log, int n, bool voice = true) {
    std::string number = std::to_string(n);
    log.GetRing().Push().Set("name" + number, "key" + number, "text" + number,
                             voice ? "voice" + number : "");
}

// Numbers start at 1 and the newest entry has index 0, so after adding count lines entry i holds
// number count - i.
void AddLines(CMessageLogManager& log, int count) {
    for (int n = 1; n <= count; ++n) {
        AddLine(log, n);
    }
}

// Row r draws its text into buffer 10 + r and its name into buffer 20 + r, so the first digit of a
// traced index tells text from name.
void AddRows(CMessageLogManager& log, int rows) {
    for (int row = 0; row < rows; ++row) {
        log.AddRow(10 + row, 20 + row);
    }
}

// The bytes also serve as a snapshot of the entries: two logs whose records are equal hold the
// same lines in the same order.
Bytes Record(CMessageLogManager& log) {
    QZLib::binary_ostream<256> out;
    log.Write(out);
    return Bytes(out.GetData(), out.GetData() + out.GetSize());
}

void ReadRecord(CMessageLogManager& log, const Bytes& record) {
    QZLib::binary_istream in(record.data(), uint32_t(record.size()));
    log.Read(in, 0);
}

// A record starts with its entry count as four bytes in the machine's own order. The value is not
// checked, so a test can claim more entries than it supplies, or a negative number.
Bytes Count(int32_t count) {
    Bytes bytes(4);
    std::memcpy(bytes.data(), &count, 4);
    return bytes;
}

// An entry is its name, key, text and voice in this order, each closed by a zero byte. An empty
// string is therefore a single zero byte, and the smallest entry takes four bytes.
void AppendEntry(Bytes& bytes, const std::string& name, const std::string& key,
                 const std::string& text, const std::string& voice) {
    for (const std::string* s : {&name, &key, &text, &voice}) {
        bytes.insert(bytes.end(), s->begin(), s->end());
        bytes.push_back(0);
    }
}

TEST(MessageLog, KeepsTheNewest128) {
    CMessageLogManager log;
    // One line more than the ring holds: "text1" is overwritten, "text129" is entry 0 and "text2"
    // is the oldest, at 127.
    AddLines(log, 129);
    EXPECT_EQ(log.GetCount(), 128);
    EXPECT_EQ(log.GetText(0), "text129");
    EXPECT_EQ(log.GetText(127), "text2");
    EXPECT_EQ(log.GetName(127), "name2");
    EXPECT_EQ(log.GetVoice(0), "voice129");
}

TEST(MessageLog, AccessorsOutsideTheEntriesGiveNothing) {
    CMessageLogManager log;
    AddLines(log, 3);
    // With three entries, 3 is the first index past the end, 127 and 128 lie on both sides of the
    // ring's capacity, and the extremes would expose a range check that overflows.
    for (int32_t i : {-1, 3, 127, 128, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(log.GetName(i), "") << i;
        EXPECT_EQ(log.GetText(i), "") << i;
        EXPECT_EQ(log.GetVoice(i), "") << i;
        EXPECT_FALSE(log.HasVoice(i)) << i;
    }
    EXPECT_TRUE(log.HasVoice(2));
    // The ring still holds the old lines after a clear; none of them is an entry.
    log.ClearEntries();
    EXPECT_EQ(log.GetCount(), 0);
    EXPECT_FALSE(log.HasVoice(0));
    EXPECT_EQ(log.GetText(0), "");
}

// One scroll from startOffset by delta. The result is 0 for a move that fits, 1 when it is stopped
// at the oldest end and -1 at the newest, and refreshed tells whether any text buffer was touched.
struct ScrollCase {
    const char* name;
    int entries;
    int rows;
    int32_t startOffset;
    int32_t delta;
    int32_t result;
    int32_t offset;
    bool refreshed;
};

class Scroll : public testing::TestWithParam<ScrollCase> {};

TEST_P(Scroll, MovesWithinTheEntries) {
    const ScrollCase& c = GetParam();
    FakeBuffers buffers({10, 11, 12, 13, 14, 20, 21, 22, 23, 24});
    CMessageLogManager log;
    log.SetTextBufferManagerPort(&buffers);
    AddLines(log, c.entries);
    AddRows(log, c.rows);
    // The offset is brought to its start one step at a time. The assertion ends the test if a step
    // is refused, where the loop would otherwise never finish.
    while (log.GetOffset() < c.startOffset) {
        ASSERT_EQ(log.ScrollBy(1), 0);
    }
    // The steps above redraw the rows as well, and their calls would make every case with a start
    // offset look refreshed.
    buffers.trace.clear();
    EXPECT_EQ(log.ScrollBy(c.delta), c.result);
    EXPECT_EQ(log.GetOffset(), c.offset);
    EXPECT_EQ(!buffers.trace.empty(), c.refreshed);
}

// The largest offset is entries minus rows, but not below 0: 20 - 5 gives 15, and 3 - 5 gives 0. A
// move past an end stops there without drawing, even if the offset changed: from 3, a delta of 100
// ends at 15 with result 1 and an empty trace. Adding INT32_MAX to 15 would overflow 32 bits, so
// the limit has to hold for such deltas too.
INSTANTIATE_TEST_SUITE_P(
    Cases, Scroll,
    testing::Values(ScrollCase{"FewEntriesOlder", 3, 5, 0, 1, 1, 0, false},
                    ScrollCase{"FewEntriesNewer", 3, 5, 0, -1, -1, 0, false},
                    ScrollCase{"ManyEntriesOlder", 20, 5, 0, 1, 0, 1, true},
                    ScrollCase{"AtTheOldestEnd", 20, 5, 15, 1, 1, 15, false},
                    ScrollCase{"BackFromTheOldestEnd", 20, 5, 15, -1, 0, 14, true},
                    ScrollCase{"PastTheOldestEnd", 20, 5, 3, 100, 1, 15, false},
                    ScrollCase{"PastTheNewestEnd", 20, 5, 3, -100, -1, 0, false},
                    ScrollCase{"HugeDeltas", 20, 5, 15, INT32_MAX, 1, 15, false},
                    ScrollCase{"HugeNegativeDelta", 20, 5, 15, INT32_MIN, -1, 0, false},
                    ScrollCase{"NoRows", 2, 0, 1, 2, 1, 2, false}),
    [](const testing::TestParamInfo<ScrollCase>& info) { return std::string(info.param.name); });

TEST(MessageLog, RefreshShowsEachRowsEntryWholeInWhiteAndEmptiesTheRest) {
    FakeBuffers buffers({10, 11, 12, 20, 21, 22});
    CMessageLogManager log;
    log.SetTextBufferManagerPort(&buffers);
    AddLines(log, 2);
    AddRows(log, 3);
    // A row naming buffers that do not exist is skipped.
    log.AddRow(99, 98);
    log.Refresh();
    // Two entries meet three rows, so the third row's buffers are only emptied, with neither
    // SetText nor RevealAll. Within a row the text buffer comes before the name buffer, and row 0
    // shows the newest entry.
    EXPECT_EQ(buffers.trace, (Texts{"10 Begin",
                                    "10 ClearTexture",
                                    "10 SetText text2 255,255,255",
                                    "10 End",
                                    "10 RevealAll",
                                    "20 Begin",
                                    "20 ClearTexture",
                                    "20 SetText name2 255,255,255",
                                    "20 End",
                                    "20 RevealAll",
                                    "11 Begin",
                                    "11 ClearTexture",
                                    "11 SetText text1 255,255,255",
                                    "11 End",
                                    "11 RevealAll",
                                    "21 Begin",
                                    "21 ClearTexture",
                                    "21 SetText name1 255,255,255",
                                    "21 End",
                                    "21 RevealAll",
                                    "12 Begin",
                                    "12 ClearTexture",
                                    "12 End",
                                    "22 Begin",
                                    "22 ClearTexture",
                                    "22 End"}));
}

TEST(MessageLog, ResetScrollGoesBackToTheNewestAndRefreshes) {
    FakeBuffers buffers({10, 20});
    CMessageLogManager log;
    log.SetTextBufferManagerPort(&buffers);
    AddLines(log, 4);
    AddRows(log, 1);
    // Four entries and one row allow offsets up to 3, so a move by 2 fits and returns 0.
    ASSERT_EQ(log.ScrollBy(2), 0);
    buffers.trace.clear();
    log.ResetScroll();
    EXPECT_EQ(log.GetOffset(), 0);
    // One row with both buffers present makes five calls for each. Index 2 is the SetText of the
    // text buffer, which has to show the newest line again.
    ASSERT_EQ(buffers.trace.size(), 10u);
    EXPECT_EQ(buffers.trace[2], "10 SetText text4 255,255,255");
}

TEST(MessageLog, ClearRowBuffersEmptiesAndRevealsEveryRow) {
    // Buffer 21 is left out, so the second row has a text buffer but no name buffer. The one that
    // exists must still be cleared.
    FakeBuffers buffers({10, 20, 11});
    CMessageLogManager log;
    log.SetTextBufferManagerPort(&buffers);
    AddLines(log, 5);
    AddRows(log, 2);
    log.ClearRowBuffers();
    // Unlike the empty rows in a refresh, each buffer here also gets a RevealAll after it has been
    // emptied.
    EXPECT_EQ(buffers.trace, (Texts{"10 Begin", "10 ClearTexture", "10 End", "10 RevealAll",
                                    "20 Begin", "20 ClearTexture", "20 End", "20 RevealAll",
                                    "11 Begin", "11 ClearTexture", "11 End", "11 RevealAll"}));
    // Clearing the buffers affects only what is drawn, so the five entries stay in the log.
    EXPECT_EQ(log.GetCount(), 5);
    log.ClearRows();
    EXPECT_EQ(log.GetRowCount(), 0u);
}

TEST(MessageLog, WithoutTextBuffersTheRowsDrawNothing) {
    CMessageLogManager log;
    AddLines(log, 3);
    AddRows(log, 2);
    // No text buffer manager has been set, so both calls have to cope without one. Scrolling still
    // moves the offset, because it depends only on the numbers of entries and rows: 3 - 2 allows
    // one step.
    log.Refresh();
    log.ClearRowBuffers();
    EXPECT_EQ(log.ScrollBy(1), 0);
}

TEST(MessageLog, RowVoicesCountFromTheOffsetInsideTheEntriesOnly) {
    CMessageLogManager log;
    AddLine(log, 1);
    AddLine(log, 2, false);
    AddLine(log, 3);
    AddLine(log, 4);
    AddRows(log, 2);
    ASSERT_EQ(log.ScrollBy(1), 0);
    // Row r is entry r + 1: 3, 2 (no voice), 1.
    struct Row {
        int32_t row;
        bool has;
        const char* voice;
        const char* key;
    };
    for (const Row& r :
         {Row{0, true, "voice3", "key3"}, Row{1, false, "", ""}, Row{2, true, "voice1", "key1"},
          Row{-1, true, "voice4", "key4"}, Row{-2, false, "", ""}, Row{3, false, "", ""},
          Row{INT32_MAX, false, "", ""}, Row{INT32_MIN, false, "", ""}}) {
        EXPECT_EQ(log.HasRowVoice(r.row), r.has) << r.row;
        EXPECT_EQ(log.GetRowVoice(r.row), r.voice) << r.row;
        EXPECT_EQ(log.GetRowKey(r.row), r.key) << r.row;
    }
}

TEST(MessageLogRecord, TenEntriesRoundTripOldestFirst) {
    CMessageLogManager log;
    AddLines(log, 10);
    AddLine(log, 11, false);
    const Bytes record = Record(log);
    // The expected bytes are built by hand, so a change of the layout or of the order fails here
    // even if writing and reading still agree with each other.
    Bytes expected = Count(11);
    for (int n = 1; n <= 10; ++n) {
        std::string number = std::to_string(n);
        AppendEntry(expected, "name" + number, "key" + number, "text" + number, "voice" + number);
    }
    AppendEntry(expected, "name11", "key11", "text11", "");
    EXPECT_EQ(record, expected);

    // The receiving log starts with its own lines and an offset of 1, to show that a load replaces
    // the entries and returns to the newest.
    CMessageLogManager loaded;
    AddLines(loaded, 3);
    AddRows(loaded, 1);
    ASSERT_EQ(loaded.ScrollBy(1), 0);
    ReadRecord(loaded, record);
    EXPECT_EQ(loaded.GetOffset(), 0);
    EXPECT_EQ(loaded.GetCount(), 11);
    EXPECT_EQ(loaded.GetText(0), "text11");
    EXPECT_FALSE(loaded.HasVoice(0));
    EXPECT_EQ(loaded.GetName(10), "name1");
    EXPECT_EQ(Record(loaded), record);
}

TEST(MessageLogRecord, TwoHundredEntriesKeepTheNewest128) {
    Bytes record = Count(200);
    for (int n = 1; n <= 200; ++n) {
        AppendEntry(record, "", "", "t" + std::to_string(n), "");
    }
    CMessageLogManager log;
    ReadRecord(log, record);
    EXPECT_EQ(log.GetCount(), 128);
    EXPECT_EQ(log.GetText(0), "t200");
    // The record lists the oldest entry first, so the first 72 of the 200 fall out of the ring and
    // t73 is the oldest left.
    EXPECT_EQ(log.GetText(127), "t73");
}

TEST(MessageLogRecord, ANegativeCountGivesAnEmptyLog) {
    CMessageLogManager log;
    AddLines(log, 4);
    // A negative count is not treated as damage: it reads as no entries, and the four lines
    // already there are removed.
    ReadRecord(log, Count(-5));
    EXPECT_EQ(log.GetCount(), 0);
}

struct BadRecord {
    const char* name;
    Bytes bytes;
};

class BadLogRecords : public testing::TestWithParam<BadRecord> {};

// A damaged record fails with the container's read error and leaves the log as it was.
TEST_P(BadLogRecords, FailCleanly) {
    CMessageLogManager log;
    AddLines(log, 3);
    AddRows(log, 1);
    ASSERT_EQ(log.ScrollBy(1), 0);
    // The offset is not part of the record, so it is checked separately from this snapshot after
    // the failed read.
    const Bytes before = Record(log);
    EXPECT_THROW(ReadRecord(log, GetParam().bytes), QZLib::read_error);
    EXPECT_EQ(Record(log), before);
    EXPECT_EQ(log.GetOffset(), 1);
}

// Five entries need at least 20 bytes for their terminators alone, but only 16 follow the count,
// two entries of eight bytes each.
Bytes TwoOfFive() {
    Bytes bytes = Count(5);
    AppendEntry(bytes, "a", "b", "c", "d");
    AppendEntry(bytes, "e", "f", "g", "h");
    return bytes;
}

// The count passes the size check; the third entry is missing.
Bytes ThreeWithTwoLongEntries() {
    // Three entries need at least 12 bytes and 85 follow the count, so the shortage shows only
    // once two entries have been read. By then a reader that filled the log directly would already
    // have changed it.
    Bytes bytes = Count(3);
    AppendEntry(bytes, "a long speaker name", "key", "a line of text", "voice\\v001.ogg");
    AppendEntry(bytes, "another name", "key", "another line", "");
    return bytes;
}

Bytes Unterminated() {
    Bytes bytes = Count(1);
    AppendEntry(bytes, "a", "b", "c", "");
    // The last byte is the zero that closes the voice string. Replacing it makes the string run to
    // the end of the record without a terminator.
    bytes.back() = 'x';
    return bytes;
}

// The first two cases end before the four bytes of the count are complete, the next three promise
// more entries than follow, and the last breaks off inside a string.
INSTANTIATE_TEST_SUITE_P(
    Records, BadLogRecords,
    testing::Values(BadRecord{"Empty", {}}, BadRecord{"ShortCount", {1, 0}},
                    BadRecord{"CountFiveWithTwoEntries", TwoOfFive()},
                    BadRecord{"CountThreeWithTwoEntries", ThreeWithTwoLongEntries()},
                    BadRecord{"CountPastTheBytes", Count(INT32_MAX)},
                    BadRecord{"UnterminatedVoice", Unterminated()}),
    [](const testing::TestParamInfo<BadRecord>& info) { return std::string(info.param.name); });

} // namespace

namespace {

const CSaveDataKey kLogKey("Log", 0);

TEST(MessageLogSaved, TheSingletonIsSavedAsLog) {
    CMessageLogManager* log = CQZSingleton<CMessageLogManager>::GetInstance();
    // Creating the singleton is enough to register it under this key, and releasing it has to take
    // the pointer out again, or the registry would keep one to a destroyed object.
    EXPECT_EQ(CSavedObjectRegistry<_tagSaveData>::Get().Find(kLogKey), log);
    CQZSingleton<CMessageLogManager>::Release();
    EXPECT_EQ(CSavedObjectRegistry<_tagSaveData>::Get().Find(kLogKey), nullptr);
}

TEST(MessageLogSaved, ItsRecordGoesThroughTheContainer) {
    SaveDataLoader3::SaveData data;
    Bytes record;
    {
        // The source log is destroyed at the end of this block, so the loaded log can get its
        // lines only from the saved data.
        CMessageLogManager log;
        AddLines(log, 3);
        SaveObjectNode(log, data);
        record = Record(log);
    }
    CMessageLogManager loaded;
    LoadObjectNode(loaded, *qztest::ReadBack(data));
    EXPECT_EQ(loaded.GetCount(), 3);
    EXPECT_EQ(Record(loaded), record);
}

} // namespace
