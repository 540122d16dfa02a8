#pragma once

// Reading a file on a thread of its own while the program shows what has arrived.
//
// The thread fills a paragraph list of its own (with a block pool of its own) through the text
// reader and, every piece of about a megabyte or a few hundredths of a second, moves what it
// has into a hand-over list under a lock. The program's thread takes the hand-over list's
// paragraphs into the document's list (a splice of chunks of node references, no copying), so
// the document grows while it is read. The nodes stay in the reading thread's pool until the
// load ends: meanwhile the document must be Loading (read-only, no re-wrap), and at the end it
// adopts that pool.
//
// No Qt here: the thread is a standard one, and the program asks for new paragraphs when it
// likes (a timer of the window).

#include "textfile/file_io.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace vantel {

class TParaList;

class TBackgroundLoad {
public:
    // What the reading thread adds up for each paragraph it reads (S holds Len characters), so
    // that a total over the whole text costs the program's thread nothing.
    using TWeigh = std::function<std::int64_t(const char* S, std::uint16_t Len)>;

    // Starts reading File, from where it stands, into paragraphs made like those of Like (its
    // limits less what Like already holds, its wrapping, tab size and measure).
    TBackgroundLoad(std::unique_ptr<TInputFile> File, const TParaList& Like, bool TrimWhiteSpace,
                    TWeigh Weigh = {});
    // Stops the reading and waits for the thread; its pool goes with it, so a list that took
    // paragraphs must have adopted it (Finish) before.
    ~TBackgroundLoad();
    TBackgroundLoad(const TBackgroundLoad&) = delete;
    TBackgroundLoad& operator=(const TBackgroundLoad&) = delete;

    // The file as it was opened.
    const TFileState& State() const { return FState; }

    // Waits at most Timeout until the first piece has been read (or the reading ended). The
    // thread reads on only once that piece has been taken.
    void WaitForFirstPiece(std::chrono::milliseconds Timeout);
    // Moves the paragraphs read since the last call to before the last paragraph of Into,
    // which must be Loading. True when the reading has ended and Into holds all of it.
    bool TakeInto(TParaList& Into);
    // The file's bytes read up to the paragraphs taken so far.
    std::int64_t BytesTaken() const { return FBytesTaken; }
    // The sum of Weigh over the paragraphs taken so far.
    std::int64_t WeightTaken() const { return FWeightTaken; }

    // After TakeInto answered true, or to stop early (the paragraphs not taken are freed):
    // waits for the thread and lets Into adopt the pool its nodes live in. True when the
    // whole file is in Into (read to its end without an error, and all of it taken). Afterwards
    // Error and Report tell how the reading ended.
    bool Finish(TParaList& Into);
    // The error the reading ended with (a read error, no memory), or null.
    std::exception_ptr Error() const { return FError; }
    // The report of what was read (the whole file unless it was stopped or failed).
    const TLoadReport& Report() const { return FReport; }

private:
    void Run();
    // Asks the thread to stop at its next piece.
    void Stop();
    // Moves what the reading list holds into the hand-over list (the lock held).
    void HandOver(std::int64_t BytesRead);

    std::unique_ptr<TInputFile> FFile;
    TFileState FState;
    TReadOptions FOptions;
    bool FTrim = false;
    std::unique_ptr<TParaList> FReading;  // filled by the thread
    std::unique_ptr<TParaList> FHandOver; // under FLock
    std::mutex FLock;
    std::condition_variable FHandedOver;
    // The thread waits after the first piece until it has been taken (under FLock).
    std::condition_variable FTaken;
    bool FFirstTaken = false;
    std::int64_t FBytesHandedOver = 0; // under FLock
    TWeigh FWeigh;
    std::int64_t FWeightRead = 0;       // of the reading list, by the thread
    std::int64_t FWeightHandedOver = 0; // of the hand-over list, under FLock
    std::int64_t FWeightTaken = 0;
    bool FEnded = false; // under FLock
    std::int64_t FBytesTaken = 0;
    std::atomic<bool> FStop{false};
    bool FStopped = false;  // the thread stopped before the end of the file
    bool FAllTaken = false; // TakeInto moved the last paragraphs
    std::chrono::steady_clock::time_point FLastHandOver;
    std::exception_ptr FError;
    TLoadReport FReport;
    bool FFinished = false;
    std::thread FThread; // last: it starts when everything else is made
};

} // namespace vantel
