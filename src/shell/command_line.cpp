#include "shell/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include <charconv>
#include <climits>
#include <filesystem>
#include <optional>

#ifndef VANTEL_VERSION
#error "VANTEL_VERSION must come from the build"
#endif

namespace vantel {

namespace {

// A positive decimal number; values beyond int are held at INT_MAX (past any last line).
std::optional<int> Number(std::string_view s) {
    if (s.empty() || s.size() > 64)
        return std::nullopt;
    for (char c : s)
        if (c < '0' || c > '9')
            return std::nullopt;
    long long v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec == std::errc::result_out_of_range || v > INT_MAX)
        return INT_MAX;
    if (ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return static_cast<int>(v);
}

bool Exists(const std::string& name) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(name, ec));
}

// NAME, NAME:LINE or NAME:LINE:COLUMN. A file that exists under the whole argument wins, then
// one under the argument less its last number; a name with no file behind it is read as
// carrying a place.
TFileToOpen SplitPlace(const std::string& arg) {
    if (Exists(arg))
        return {arg, 0, 0};
    std::vector<TFileToOpen> forms;
    const std::size_t last = arg.rfind(':');
    if (last != std::string::npos && last > 0) {
        if (const std::optional<int> n = Number(std::string_view(arg).substr(last + 1))) {
            const std::string head = arg.substr(0, last);
            const std::size_t prev = head.rfind(':');
            std::optional<int> line;
            if (prev != std::string::npos && prev > 0)
                line = Number(std::string_view(head).substr(prev + 1));
            if (Exists(head) || !line)
                return {head, *n, 0};
            return {head.substr(0, prev), *line, *n};
        }
    }
    return {arg, 0, 0};
}

QString Usage(const QCommandLineParser& parser) {
    QString text = parser.helpText();
    // The parser names the program after the application object's first argument, or not at
    // all without one; the usage names the command users type.
    const qsizetype from = text.indexOf("Usage: ");
    const qsizetype to = from < 0 ? -1 : text.indexOf(' ', from + 7);
    if (to > from)
        text.replace(from + 7, to - from - 7, "vantel");
    return text;
}

} // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& args) {
    QCommandLineParser parser;
    parser.setApplicationDescription("Vantel, a multi-document plain-text editor.");
    // Own help and version options: the parser's would offer --help-all with the toolkit's
    // options, which this program does not take from the command line.
    const QCommandLineOption help({"h", "help"}, "Show this help and exit.");
    const QCommandLineOption version({"v", "version"}, "Show the version and exit.");
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument("files",
                                 "The files to open. FILE:LINE[:COLUMN] and +LINE FILE "
                                 "open at that place.",
                                 "[[+LINE] FILE[:LINE[:COLUMN]]...]");
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);

    QStringList list{"vantel"};
    for (const std::string& a : args)
        list << QString::fromLocal8Bit(a);

    TCommandLine result;
    if (!parser.parse(list)) {
        result.Action = TCommandLine::TAction::Error;
        result.Output =
            "vantel: " + parser.errorText().toStdString() + "\n\n" + Usage(parser).toStdString();
        return result;
    }
    if (parser.isSet(help)) {
        result.Action = TCommandLine::TAction::Help;
        result.Output = Usage(parser).toStdString();
        return result;
    }
    if (parser.isSet(version)) {
        result.Action = TCommandLine::TAction::Version;
        result.Output = std::string("vantel ") + VANTEL_VERSION + "\n";
        return result;
    }

    // The parser has checked the options; the file names are taken from the arguments' own
    // bytes, in the order the parser saw them.
    bool optionsEnded = false;
    int pendingLine = 0;
    std::string pendingArg;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!optionsEnded) {
            if (a == "--") {
                optionsEnded = true;
                continue;
            }
            if (a.size() > 1 && a[0] == '-')
                continue;
            if (a.size() > 1 && a[0] == '+') {
                if (const std::optional<int> n = Number(std::string_view(a).substr(1))) {
                    // +LINE goes with the file after it; a last one with no file is a name.
                    bool fileFollows = false;
                    for (std::size_t j = i + 1; j < args.size() && !fileFollows; ++j)
                        fileFollows = args[j] == "--" || args[j].size() <= 1 ||
                                      (args[j][0] != '-' && args[j][0] != '+');
                    if (fileFollows) {
                        pendingLine = *n;
                        continue;
                    }
                }
            }
        }
        TFileToOpen file = optionsEnded ? TFileToOpen{a, 0, 0} : SplitPlace(a);
        if (pendingLine != 0) {
            file.Line = pendingLine;
            file.Column = 0;
            pendingLine = 0;
        }
        result.Files.push_back(std::move(file));
    }
    return result;
}

} // namespace vantel
