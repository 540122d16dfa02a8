#pragma once

// VANTEL_ASSERT(Condition) checks a documented precondition of the store's operations ("Para
// must exist", "requires UndoCount() > 0", a line in range). Debug and sanitizer builds check
// it and stop the program at the first broken one, naming the condition and the place, so that
// a caller's fault shows where it was made and not later as damaged text. Release builds
// compile the condition out (it is not evaluated).

namespace vantel {

[[noreturn]] void AssertionFailed(const char* Condition, const char* File, int Line) noexcept;

} // namespace vantel

#if defined(VANTEL_ENABLE_ASSERTS)
#define VANTEL_ASSERT(Condition)                                                                   \
    ((Condition) ? static_cast<void>(0) : ::vantel::AssertionFailed(#Condition, __FILE__, __LINE__))
#else
#define VANTEL_ASSERT(Condition) static_cast<void>(sizeof(!(Condition)))
#endif
