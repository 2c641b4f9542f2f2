#include "src/net/ReceiveData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

#include "src/net/FrameReader.h"

namespace zorvan {
namespace {

// More than one thread batch, so returning them also moves a full batch to the shared queue.
constexpr int Records = 40;

std::set<ReceiveData*> TakeAll(int count) {
    std::set<ReceiveData*> taken;
    for (int i = 0; i < count; ++i) taken.insert(ReceiveData::GetOne());
    return taken;
}

void ReturnAll(const std::set<ReceiveData*>& records) {
    for (ReceiveData* record : records) record->Return();
}

TEST(RecordPool, RecordsReturnedOnAThreadThatEndsAreTakenElsewhere) {
    std::set<ReceiveData*> onWorker;
    std::thread([&] {
        onWorker = TakeAll(Records);
        ReturnAll(onWorker);
    }).join();
    const std::set<ReceiveData*> onMain = TakeAll(10 * Records);
    EXPECT_TRUE(std::includes(onMain.begin(), onMain.end(), onWorker.begin(), onWorker.end()));
    ReturnAll(onMain);
}

TEST(RecordPool, RecordsCrossThreadsAndComeBackCleared) {
    std::set<ReceiveData*> taken = TakeAll(Records);
    for (ReceiveData* record : taken) {
        record->data.assign(100, 7);
        record->MsgId = 5;
        record->ConnectionVersion = 3;
    }
    std::thread([&] { ReturnAll(taken); }).join();
    const std::set<ReceiveData*> again = TakeAll(10 * Records);
    ASSERT_TRUE(std::includes(again.begin(), again.end(), taken.begin(), taken.end()));
    for (ReceiveData* record : taken) {
        EXPECT_TRUE(record->data.empty());
        EXPECT_GE(record->data.capacity(), 100u) << "a small array keeps its capacity";
        EXPECT_EQ(record->MsgId, 0);
        EXPECT_EQ(record->ConnectionVersion, 0);
    }
    ReturnAll(again);
}

TEST(RecordPool, ALargeArrayIsReleasedOnReturn) {
    ReceiveData* record = ReceiveData::GetOne();
    record->data.assign(256 * 1024, 1);
    record->Return();
    ReceiveData* again = ReceiveData::GetOne();
    ASSERT_EQ(again, record) << "a thread takes back what it returned last";
    EXPECT_EQ(again->data.capacity(), 0u);
    again->Return();
}

// Returns its record from a thread-exit destructor that runs after the thread's batch has
// gone back to the pool.
struct ReturnsAtThreadEnd {
    ReceiveData* record = nullptr;
    ~ReturnsAtThreadEnd() {
        if (record != nullptr) record->Return();
    }
};

TEST(RecordPool, ARecordReturnedWhileItsThreadEndsIsNotLost) {
    ReceiveData* late = nullptr;
    std::thread([&] {
        // Made before the pool is first used here, so destroyed after the batch's flush.
        thread_local ReturnsAtThreadEnd holder;
        holder.record = ReceiveData::GetOne();
        late = holder.record;
    }).join();
    // Whatever earlier tests left in the pool comes first; far fewer than this.
    const std::set<ReceiveData*> taken = TakeAll(10 * Records);
    EXPECT_TRUE(taken.contains(late));
    ReturnAll(taken);
}

// A sink on the extracting thread that returns each record at once, as a consumer that keeps
// up does: the extraction must not hand out a record twice.
class ReturningSink final : public FrameSink {
public:
    std::vector<ReceiveData*> seen;
    void Deliver(ReceiveData* record) override {
        seen.push_back(record);
        if (seen.size() % 2 == 0) {
            seen[seen.size() - 2]->Return();
            record->Return();
        }
    }
};

TEST(RecordPool, ExtractionNeverHandsOutARecordItStillHolds) {
    Bytes stream;
    for (int i = 0; i < 3 * Records; ++i) {
        const Bytes frame = NetFrame::BuildFrame(100 + i, Bytes{0, static_cast<uint8_t>(i)});
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    ReturningSink sink;
    const FrameScan scan = ReadBuffer(stream, static_cast<int64_t>(stream.size()),
                                      PayloadOptions{false, nullptr, NetSettings::DefaultMaxDecompressedBytes}, sink);
    ASSERT_TRUE(scan.ok);
    ASSERT_EQ(sink.seen.size(), static_cast<size_t>(3 * Records));
    for (size_t i = 0; i + 1 < sink.seen.size(); i += 2) EXPECT_NE(sink.seen[i], sink.seen[i + 1]) << i;
}

}  // namespace
}  // namespace zorvan
