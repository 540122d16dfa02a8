#include "store/block_pool.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace vantel {

namespace {

void* MapAligned(std::size_t Size) noexcept {
    // Over-map by one slab and trim, so that a block finds its slab by masking its address.
    void* Raw = mmap(nullptr, 2 * Size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (Raw == MAP_FAILED)
        return nullptr;
    const auto Start = reinterpret_cast<std::uintptr_t>(Raw);
    const auto Aligned = (Start + Size - 1) & ~(std::uintptr_t(Size) - 1);
    if (Aligned > Start)
        munmap(Raw, Aligned - Start);
    const std::uintptr_t End = Start + 2 * Size;
    if (End > Aligned + Size)
        munmap(reinterpret_cast<void*>(Aligned + Size), End - Aligned - Size);
    return reinterpret_cast<void*>(Aligned);
}

} // namespace

TBlockPool::~TBlockPool() {
    while (AllSlabs_) {
        TSlab* Next = AllSlabs_->NextAll;
        munmap(AllSlabs_, SlabSize);
        AllSlabs_ = Next;
    }
}

bool TBlockPool::MayAllocate() noexcept {
    if (FailAfter_ < 0)
        return true;
    if (FailAfter_ == 0)
        return false;
    --FailAfter_;
    return true;
}

TBlockPool::TSlab* TBlockPool::NewSlab(std::size_t Class) noexcept {
    void* Mem = MapAligned(SlabSize);
    if (!Mem)
        return nullptr;
        // A class that has filled a slab already is a busy one (loading a file fills hundreds): its
        // next slab is faulted in with one call instead of one fault per page. The first slab of a
        // class is not, so that a class of a few blocks costs only the pages it touches.
#ifdef MADV_POPULATE_WRITE
    if (Classes_[Class].Slabs > 0)
        madvise(Mem, SlabSize, MADV_POPULATE_WRITE);
#endif
    auto* Slab = new (Mem) TSlab;
    Slab->Class = Class;
    Slab->ItemSize = (Class + 1) * 8;
    Slab->Bump = TSlab::FirstBlock;
    Slab->NextAll = AllSlabs_;
    if (AllSlabs_)
        AllSlabs_->PrevAll = Slab;
    AllSlabs_ = Slab;
    ++SlabCount_;
    ++Classes_[Class].Slabs;
    PushPartial(Slab);
    return Slab;
}

void TBlockPool::PushPartial(TSlab* Slab) noexcept {
    TSizeClass& C = Classes_[Slab->Class];
    Slab->PrevPartial = nullptr;
    Slab->NextPartial = C.Partial;
    if (C.Partial)
        C.Partial->PrevPartial = Slab;
    C.Partial = Slab;
    Slab->InPartial = true;
}

void TBlockPool::Unlink(TSlab* Slab) noexcept {
    TSizeClass& C = Classes_[Slab->Class];
    if (Slab->PrevPartial)
        Slab->PrevPartial->NextPartial = Slab->NextPartial;
    else
        C.Partial = Slab->NextPartial;
    if (Slab->NextPartial)
        Slab->NextPartial->PrevPartial = Slab->PrevPartial;
    Slab->PrevPartial = Slab->NextPartial = nullptr;
    Slab->InPartial = false;
}

void TBlockPool::ReleaseSlab(TSlab* Slab) noexcept {
    if (Slab->InPartial)
        Unlink(Slab);
    if (Slab->PrevAll)
        Slab->PrevAll->NextAll = Slab->NextAll;
    else
        AllSlabs_ = Slab->NextAll;
    if (Slab->NextAll)
        Slab->NextAll->PrevAll = Slab->PrevAll;
    --SlabCount_;
    --Classes_[Slab->Class].Slabs;
    munmap(Slab, SlabSize);
}

void* TBlockPool::AllocateSlow(std::size_t Size) noexcept {
    if (!MayAllocate())
        return nullptr;
    if (Size == 0)
        Size = 1;
    if (Size > MaxPooledSize) {
        void* P = std::malloc(Size);
        if (P)
            ++LiveBlocks_;
        return P;
    }
    const std::size_t Class = (Size + 7) / 8 - 1;
    TSlab* Slab = Classes_[Class].Partial;
    if (!Slab && !(Slab = NewSlab(Class)))
        return nullptr;
    void* P = Slab->FreeList;
    if (P) {
        Slab->FreeList = *static_cast<void**>(P);
    } else {
        P = reinterpret_cast<char*>(Slab) + Slab->Bump;
        Slab->Bump += Slab->ItemSize;
    }
    ++Slab->Live;
    ++LiveBlocks_;
    if (Slab->Full())
        Unlink(Slab);
    return P;
}

void TBlockPool::Free(void* P, std::size_t Size) noexcept {
    if (!P)
        return;
    --LiveBlocks_;
    if (Size == 0)
        Size = 1;
    if (Size > MaxPooledSize) {
        std::free(P);
        return;
    }
    auto* Slab = reinterpret_cast<TSlab*>(reinterpret_cast<std::uintptr_t>(P) &
                                          ~(std::uintptr_t(SlabSize) - 1));
    *static_cast<void**>(P) = Slab->FreeList;
    Slab->FreeList = P;
    --Slab->Live;
    if (!Slab->InPartial)
        PushPartial(Slab);
    // Keep one empty slab per size class, so that a block freed and allocated in turn does not
    // map and unmap a slab each time.
    if (Slab->Live == 0 && (Classes_[Slab->Class].Partial != Slab || Slab->NextPartial))
        ReleaseSlab(Slab);
}

void* TBlockPool::SystemAllocate(std::size_t Size) noexcept {
    TBlockPool& Pool = Store();
    if (!Pool.MayAllocate())
        return nullptr;
    void* P = std::malloc(Size ? Size : 1);
    if (P)
        ++Pool.LiveBlocks_;
    return P;
}

void TBlockPool::SystemFree(void* P) noexcept {
    if (!P)
        return;
    --Store().LiveBlocks_;
    std::free(P);
}

} // namespace vantel
