#include "textfile/background_load.h"

#include "store/para_list.h"

#include <new>
#include <utility>

namespace vantel {
namespace {

// The first piece goes over at once, so that the window shows the start of the file; later
// ones when a megabyte has been read or a few hundredths of a second have passed.
constexpr std::int64_t FirstPieceBytes = std::int64_t{1} << 16;
constexpr std::int64_t PieceBytes = std::int64_t{1} << 20;
constexpr auto PieceTime = std::chrono::milliseconds(20);

// Appends as the editor's loader does, and weighs each paragraph it appended.
class TWeighingSink : public TLineSink {
public:
    TWeighingSink(TParaList& List, bool Trim, const TBackgroundLoad::TWeigh& Weigh,
                  std::int64_t& Weight)
        : FAppend(List, Trim), FWeigh(Weigh), FWeight(Weight) {}
    std::uint16_t AppendLine(const char* S, std::uint16_t Len) override {
        const std::uint16_t code = FAppend.AppendLine(S, Len);
        if (code == 0 && FWeigh)
            FWeight += FWeigh(S, Len);
        return code;
    }

private:
    TParaListSink FAppend;
    const TBackgroundLoad::TWeigh& FWeigh;
    std::int64_t& FWeight;
};

std::unique_ptr<TParaList> ListLike(const TParaList& Like) {
    auto List = std::make_unique<TParaList>(nullptr, 0, Like.WordWrap);
    List->WrapColumn = Like.WrapColumn;
    List->TabSize = Like.TabSize;
    List->Measure = Like.Measure;
    List->ParaLengthLimit = Like.ParaLengthLimit;
    // What the document already holds counts against its limits (a fresh one: nothing).
    List->ParaLimit =
        Like.ParaLimit == 2147483647 ? Like.ParaLimit : Like.ParaLimit - (Like.ParaCount - 1);
    List->ByteLimit =
        Like.ByteLimit == 2147483647 ? Like.ByteLimit : Like.ByteLimit - Like.ByteCount;
    return List;
}

} // namespace

TBackgroundLoad::TBackgroundLoad(std::unique_ptr<TInputFile> File, const TParaList& Like,
                                 bool TrimWhiteSpace, TWeigh Weigh)
    : FFile(std::move(File)),
      FState(FFile->State()), FOptions{Like.ParaLengthLimit, TrimWhiteSpace}, FTrim(TrimWhiteSpace),
      FReading(ListLike(Like)), FHandOver(ListLike(Like)), FWeigh(std::move(Weigh)),
      FLastHandOver(std::chrono::steady_clock::now()), FThread([this] { Run(); }) {}

TBackgroundLoad::~TBackgroundLoad() {
    Stop();
    if (FThread.joinable())
        FThread.join();
}

void TBackgroundLoad::Stop() {
    {
        // Under the lock, so that a thread about to wait for the first piece to be taken sees
        // it.
        const std::lock_guard<std::mutex> guard(FLock);
        FStop = true;
    }
    FTaken.notify_all();
}

void TBackgroundLoad::HandOver(std::int64_t BytesRead) {
    const std::int32_t Paras = FReading->ParaCount;
    const std::int32_t Bytes = FReading->ByteCount;
    FHandOver->SpliceBeforeLast(*FReading);
    // The reading list's limits keep counting what it gave away.
    if (FReading->ParaLimit != 2147483647)
        FReading->ParaLimit -= Paras - FReading->ParaCount;
    if (FReading->ByteLimit != 2147483647)
        FReading->ByteLimit -= Bytes - FReading->ByteCount;
    FBytesHandedOver = BytesRead;
    FWeightHandedOver += FWeightRead;
    FWeightRead = 0;
    FLastHandOver = std::chrono::steady_clock::now();
}

void TBackgroundLoad::Run() {
    std::int64_t handedOver = 0;
    std::int64_t read = 0;
    try {
        TWeighingSink sink(*FReading, FTrim, FWeigh, FWeightRead);
        FReport = FFile->ReadAll(sink, FOptions, [&](std::int64_t Read) {
            read = Read;
            if (FStop.load(std::memory_order_relaxed)) {
                FStopped = true;
                return false;
            }
            const bool first = handedOver == 0;
            if ((first && Read >= FirstPieceBytes) || Read - handedOver >= PieceBytes ||
                std::chrono::steady_clock::now() - FLastHandOver >= PieceTime) {
                std::unique_lock<std::mutex> lock(FLock);
                HandOver(Read);
                handedOver = Read;
                if (first) {
                    // The start of the file is shown before the rest is read: the caller sees
                    // a load that is still running, whatever the speed of the disk.
                    FHandedOver.notify_all();
                    FTaken.wait(lock, [this] { return FFirstTaken || FStop.load(); });
                }
            }
            return true;
        });
        FFile->Close();
    } catch (const std::bad_alloc&) {
        FError = std::make_exception_ptr(EOutOfMemory());
    } catch (...) {
        FError = std::current_exception();
    }
    {
        const std::lock_guard<std::mutex> guard(FLock);
        try {
            HandOver(read);
        } catch (const std::bad_alloc&) {
            if (!FError)
                FError = std::make_exception_ptr(EOutOfMemory());
        }
        FEnded = true;
    }
    FHandedOver.notify_all();
}

void TBackgroundLoad::WaitForFirstPiece(std::chrono::milliseconds Timeout) {
    std::unique_lock<std::mutex> lock(FLock);
    FHandedOver.wait_for(lock, Timeout, [this] { return FEnded || FHandOver->ParaCount > 1; });
}

bool TBackgroundLoad::TakeInto(TParaList& Into) {
    std::unique_lock<std::mutex> lock(FLock);
    Into.SpliceBeforeLast(*FHandOver);
    FBytesTaken = FBytesHandedOver;
    FWeightTaken += FWeightHandedOver;
    FWeightHandedOver = 0;
    FAllTaken = FEnded;
    if (!FFirstTaken) {
        FFirstTaken = true;
        lock.unlock();
        FTaken.notify_all();
    }
    return FAllTaken;
}

bool TBackgroundLoad::Finish(TParaList& Into) {
    if (!FFinished) {
        Stop();
        if (FThread.joinable())
            FThread.join();
        FFinished = true;
        // What was read but not taken (a load stopped early) goes now, not with the document
        // that adopts the pool: its blocks go back to the pool, and the slabs and segments
        // this empties back to the system.
        FHandOver->DropAllButLast();
        FReading->DropAllButLast();
        Into.AdoptPool(*FReading);
    }
    return FAllTaken && !FStopped && !FError;
}

} // namespace vantel
