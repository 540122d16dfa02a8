#pragma once

// Permission tests (a read-only file is not replaced, an unreadable file is reported) cannot
// fail for root, who may read and write anything, and CI runs as root. RerunWithoutRoot runs
// the current test case again in a child process whose user and groups are "nobody", and
// reports the child's result as this test's.

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace vantel::testing {

// True when the test case was decided by a child without privileges (this process is root); the
// caller then returns. False when this process has no root rights and runs the test itself.
inline bool RerunWithoutRoot() {
    if (::geteuid() != 0)
        return false;
    constexpr uid_t Nobody = 65534;
    constexpr gid_t NoGroup = 65534;
    const ::testing::TestInfo* Info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string Filter =
        std::string("--gtest_filter=") + Info->test_suite_name() + "." + Info->name();

    // A copy of the test program that nobody may run: the build folder may lie under a folder
    // only root can enter (a CI clone in /root). Our libraries are linked in statically.
    std::string Template =
        (std::filesystem::temp_directory_path() / "vantel-unprivileged-XXXXXX").string();
    if (::mkdtemp(Template.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
        return true;
    }
    const std::filesystem::path Dir(Template);
    const std::filesystem::path Program = Dir / "test-program";
    std::error_code Error;
    std::filesystem::copy_file("/proc/self/exe", Program, Error);
    using std::filesystem::perms;
    const perms Readable = perms::owner_all | perms::group_read | perms::group_exec |
                           perms::others_read | perms::others_exec;
    for (const std::filesystem::path& P : {Dir, Program})
        if (!Error)
            std::filesystem::permissions(P, Readable, Error);
    if (Error) {
        ADD_FAILURE() << "cannot copy the test program: " << Error.message();
        std::filesystem::remove_all(Dir, Error);
        return true;
    }

    const pid_t Child = ::fork();
    if (Child == 0) {
        // Only calls that are safe between fork and exec in a program with threads.
        if (::chdir("/") != 0 || ::setgroups(0, nullptr) != 0 ||
            ::setresgid(NoGroup, NoGroup, NoGroup) != 0 || ::setresuid(Nobody, Nobody, Nobody) != 0)
            ::_exit(126);
        const char* Argv[] = {Program.c_str(), Filter.c_str(), nullptr};
        ::execv(Program.c_str(), const_cast<char* const*>(Argv));
        ::_exit(127);
    }
    int Status = 0;
    const bool Waited = Child > 0 && ::waitpid(Child, &Status, 0) == Child;
    std::filesystem::remove_all(Dir, Error);
    EXPECT_TRUE(Waited) << "fork: " << std::strerror(errno);
    if (Waited) {
        EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0)
            << Filter << " failed as nobody (status " << Status << ")";
    }
    return true;
}

} // namespace vantel::testing
