#pragma once

#include <string>
#include <vector>

namespace vantel {

// A file named on the command line and where its caret goes. The name is the argument's own
// bytes: file names on this system are bytes, and a round trip through text could change them.
struct TFileToOpen {
    std::string Name;
    int Line = 0;   // 1-based; 0 when none was given
    int Column = 0; // 1-based; 0 when none was given
    friend bool operator==(const TFileToOpen&, const TFileToOpen&) = default;
};

// What the command line asks for.
struct TCommandLine {
    enum class TAction {
        Run,     // open the main window with Files
        Help,    // print Output on standard output, exit 0
        Version, // likewise
        Error,   // print Output on standard error, exit 2
    };
    TAction Action = TAction::Run;
    std::string Output;
    std::vector<TFileToOpen> Files;
};

// Reads the arguments after the program's name:
//   vantel [OPTIONS] [+LINE] FILE [[+LINE] FILE...]
//   FILE:LINE and FILE:LINE:COLUMN open at that place unless a file of that very name exists;
//   "--" ends the options (what follows are file names as they stand).
// Runs without an application object, so that --help and --version work without a display.
TCommandLine ParseCommandLine(const std::vector<std::string>& args);

} // namespace vantel
