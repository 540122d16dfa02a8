#pragma once

// A home folder of the test process's own. CTest runs every test case as a process of its own,
// many at once: configuration, settings and caches found through $HOME and the XDG variables
// must not be shared between them, nor touch the files of the user who runs the tests.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace vantel::testing {

class TPrivateHome {
public:
    TPrivateHome() {
        std::string Template =
            (std::filesystem::temp_directory_path() / "vantel-home-XXXXXX").string();
        if (::mkdtemp(Template.data()) == nullptr)
            return; // the tests then run with the environment they were given
        FDir = Template;
        const std::filesystem::path Home(FDir);
        for (const char* Sub : {".config", ".local/share", ".local/state", ".cache", "run"})
            std::filesystem::create_directories(Home / Sub);
        std::filesystem::permissions(Home / "run", std::filesystem::perms::owner_all);
        ::setenv("HOME", FDir.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (Home / ".config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (Home / ".local/share").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (Home / ".local/state").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (Home / ".cache").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (Home / "run").c_str(), 1);
    }
    ~TPrivateHome() {
        if (!FDir.empty()) {
            std::error_code Ignored;
            std::filesystem::remove_all(FDir, Ignored);
        }
    }
    TPrivateHome(const TPrivateHome&) = delete;
    TPrivateHome& operator=(const TPrivateHome&) = delete;

private:
    std::string FDir;
};

} // namespace vantel::testing
