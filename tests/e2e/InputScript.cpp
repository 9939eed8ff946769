/*
 * Turns a text script into timed input for the fake DirectInput devices, and into window closes
 * and frame dumps. ParseInputScript checks the whole text first and gives either a full command
 * list or the first error. InstallInputScript then hands key, mouse, wheel and pointer commands to
 * the fake, and keeps closes and dumps for two hooks. The poll hook records the current frame
 * number and the present observer reads it, which ties a dump to the frame whose input was just
 * polled.
 */
#include "tests/e2e/InputScript.h"

#include "platform/d3d9/Backend.h"
#include "platform/dinput/Backend.h"
#include "platform/dinput/fake/FakeDInput.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Window.h"

#include <charconv>
#include <climits>
#include <cstdio>
#include <memory>
#include <sstream>

namespace qztest {

namespace {

// Numbers a script may hold: the wheel's notches in 120ths stay well inside a LONG.
constexpr int kMaxNotches = 10000;
// Bounds both signs of a pointer position, and the position and size of a dump rectangle.
constexpr int kMaxPixel = 100000;

// The whole token has to be a number within min and max: "12" passes, while "12x" stops before the
// x and is refused, as are "+5", an empty token and a value too large for int.
std::optional<int> Integer(const std::string& token, int min, int max) {
    int value = 0;
    const char* end = token.data() + token.size();
    auto [ptr, ec] = std::from_chars(token.data(), end, value);
    if (ec != std::errc() || ptr != end || token.empty() || token[0] == '+' || value < min ||
        value > max) {
        return std::nullopt;
    }
    return value;
}

// True means down; nothing means the word was neither of the two.
std::optional<bool> UpOrDown(const std::string& token) {
    if (token == "down") {
        return true;
    }
    if (token == "up") {
        return false;
    }
    return std::nullopt;
}

// One line's command; an empty string in `error` means it parsed.
InputCommand ParseLine(const std::vector<std::string>& t, std::string& error) {
    // The caller passes at least one token, so t[0] exists. When error is set the returned command
    // is only partly filled and must be dropped.
    InputCommand c;
    c.kind = InputCommand::Close;
    // These lines carry no frame number, so they are handled before the first token is read as
    // one.
    if (t[0] == "fail") {
        if (t.size() == 2 && t[1] == "create") {
            c.kind = InputCommand::FailCreate;
        } else if (t.size() == 2 && t[1] == "initialize") {
            c.kind = InputCommand::FailInitialize;
        } else {
            error = "expected 'fail create' or 'fail initialize'";
        }
        return c;
    }
    std::optional<int> frame = Integer(t[0], 1, INT_MAX);
    if (!frame) {
        error = "'" + t[0] + "' is not a frame number (1 or more)";
        return c;
    }
    c.frame = *frame;
    if (t.size() < 2) {
        error = "a command must follow the frame number";
        return c;
    }
    const std::string& command = t[1];
    // Counts the words after the command: "5 key RETURN down" has four tokens and so two
    // arguments.
    const size_t args = t.size() - 2;
    if (command == "key") {
        c.kind = InputCommand::Key;
        // Testing the count before each lookup keeps t[2] and t[3] within the vector; the wrong
        // count is then reported ahead of a bad name.
        std::optional<BYTE> code = args == 2 ? qzdinput::KeyCodeOfName(t[2]) : std::nullopt;
        std::optional<bool> down = args == 2 ? UpOrDown(t[3]) : std::nullopt;
        if (args != 2) {
            error = "expected 'key NAME down|up'";
        } else if (!code) {
            error = "unknown key '" + t[2] +
                    "' (DirectInput names without DIK_: RETURN, "
                    "SPACE, LCONTROL ...)";
        } else if (!down) {
            error = "expected down or up after the key, not '" + t[3] + "'";
        } else {
            c.code = *code;
            c.down = *down;
        }
    } else if (command == "mouse") {
        c.kind = InputCommand::Mouse;
        static const char* const kButtons[] = {"left", "right", "middle"};
        int button = -1;
        for (int i = 0; args == 2 && i < 3; ++i) {
            // A match stores its index and other names leave the value alone, so "right" gives 1
            // and an unknown name stays at -1.
            button = t[2] == kButtons[i] ? i : button;
        }
        std::optional<bool> down = args == 2 ? UpOrDown(t[3]) : std::nullopt;
        if (args != 2 || button < 0 || !down) {
            error = "expected 'mouse left|right|middle down|up'";
        } else {
            c.code = button;
            c.down = *down;
        }
    } else if (command == "wheel") {
        c.kind = InputCommand::Wheel;
        std::optional<int> notches =
            args == 1 ? Integer(t[2], -kMaxNotches, kMaxNotches) : std::nullopt;
        if (!notches) {
            error = "expected 'wheel N' with N notches from -" + std::to_string(kMaxNotches) +
                    " to " + std::to_string(kMaxNotches);
        } else {
            // x carries the notches here, with their sign; they are scaled to wheel units on
            // installation.
            c.x = *notches;
        }
    } else if (command == "pointer") {
        c.kind = InputCommand::Pointer;
        std::optional<int> x = args == 2 ? Integer(t[2], -kMaxPixel, kMaxPixel) : std::nullopt;
        std::optional<int> y = args == 2 ? Integer(t[3], -kMaxPixel, kMaxPixel) : std::nullopt;
        if (!x || !y) {
            error = "expected 'pointer X Y' in window pixels";
        } else {
            c.x = *x;
            c.y = *y;
        }
    } else if (command == "dump") {
        c.kind = InputCommand::Dump;
        // Either the whole frame or a complete rectangle: a partial one, such as X and Y alone, is
        // an error.
        if (args != 1 && args != 5) {
            error = "expected 'dump NAME' or 'dump NAME X Y W H'";
            return c;
        }
        c.file = t[2];
        if (args == 5) {
            std::optional<int> x = Integer(t[3], 0, kMaxPixel);
            std::optional<int> y = Integer(t[4], 0, kMaxPixel);
            // Width and height start at 1 because WriteDump takes a size of 0 as the whole frame.
            std::optional<int> w = Integer(t[5], 1, kMaxPixel);
            std::optional<int> h = Integer(t[6], 1, kMaxPixel);
            if (!x || !y || !w || !h) {
                error = "expected 'dump NAME X Y W H' with X, Y from 0 and W, H from 1";
            } else {
                c.x = *x;
                c.y = *y;
                c.width = *w;
                c.height = *h;
            }
        }
    } else if (command == "close") {
        c.kind = InputCommand::Close;
        if (args != 0) {
            error = "'close' takes nothing after it";
        }
    } else {
        error = "unknown command '" + command + "' (key, mouse, wheel, pointer, dump, close)";
    }
    return c;
}

} // namespace

// Stops at the first bad line and returns no script, so a run never starts with half its commands.
// The error reads like "name:3: problem", and a null error pointer just drops the text.
std::optional<InputScript> ParseInputScript(const std::string& text, const std::string& name,
                                            std::string* error) {
    InputScript script;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        // Blank lines and comments are counted too, so the number matches what an editor shows.
        ++number;
        // getline removes only the line feed; this removes the carriage return of a Windows line
        // ending.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        std::istringstream words(line);
        std::vector<std::string> tokens;
        for (std::string word; words >> word;) {
            tokens.push_back(word);
        }
        // A # starts a comment only as the first thing on a line; after a command it counts as an
        // extra argument.
        if (tokens.empty() || tokens[0][0] == '#') {
            continue;
        }
        std::string problem;
        InputCommand command = ParseLine(tokens, problem);
        if (!problem.empty()) {
            if (error != nullptr) {
                *error = name + ":" + std::to_string(number) + ": " + problem;
            }
            return std::nullopt;
        }
        script.commands.push_back(command);
    }
    return script;
}

namespace {

// The frame's back buffer, or a rectangle of it, as a binary PPM; replaced whole. A
// rectangle outside the frame writes nothing, and says so.
void WriteDump(const qzd3d9::IPresentedFrame& frame, const InputCommand& dump) {
    // A command without a rectangle has x and y at 0 too, so these sizes then cover the full back
    // buffer.
    const UINT w = dump.width > 0 ? static_cast<UINT>(dump.width) : frame.Width();
    const UINT h = dump.height > 0 ? static_cast<UINT>(dump.height) : frame.Height();
    std::vector<std::uint8_t> rgb;
    if (!frame.ReadRgb(static_cast<UINT>(dump.x), static_cast<UINT>(dump.y), w, h, rgb)) {
        std::fprintf(stderr, "qzgame_scripted: frame %d: no %ux%u rectangle at %d,%d for %s\n",
                     dump.frame, w, h, dump.x, dump.y, dump.file.c_str());
        return;
    }
    // The pixels go to a temporary file that is renamed when complete, so a test polling for the
    // name does not see a half-written picture.
    const std::string temp = dump.file + ".tmp";
    std::FILE* file = std::fopen(temp.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "qzgame_scripted: cannot write %s\n", temp.c_str());
        return;
    }
    std::fprintf(file, "P6\n%u %u\n255\n", w, h);
    const bool written = std::fwrite(rgb.data(), 1, rgb.size(), file) == rgb.size();
    // fclose can fail too, as it flushes the last buffered bytes. After a failed write the target
    // keeps its earlier content.
    if (std::fclose(file) == 0 && written) {
        std::rename(temp.c_str(), dump.file.c_str());
    }
}

} // namespace

void InstallInputScript(const InputScript& script) {
    namespace fake = qzdinput::fake;
    fake::Install();
    // The hooks run long after this function has returned, so they share ownership of the lists
    // and of the frame counter.
    auto closes = std::make_shared<std::vector<int>>();
    auto dumps = std::make_shared<std::vector<InputCommand>>();
    // The frame the devices were last polled for: the one being drawn.
    auto frame = std::make_shared<int>(0);
    for (const InputCommand& c : script.commands) {
        switch (c.kind) {
        case InputCommand::Key:
            fake::Key(c.frame, static_cast<BYTE>(c.code), c.down);
            break;
        case InputCommand::Mouse:
            fake::Button(c.frame, c.code, c.down);
            break;
        case InputCommand::Wheel:
            // One notch is 120 units: -2 becomes -240, and the largest allowed count, 10000,
            // becomes 1200000.
            fake::Wheel(c.frame, c.x * 120);
            break;
        case InputCommand::Pointer:
            fake::Pointer(c.frame, c.x, c.y);
            break;
        case InputCommand::Close:
            closes->push_back(c.frame);
            break;
        case InputCommand::Dump:
            dumps->push_back(c);
            break;
        case InputCommand::FailCreate:
            // Takes effect when the program creates its input device, as there is no frame to wait
            // for.
            fake::GetScript().create = DIERR_GENERIC;
            break;
        case InputCommand::FailInitialize:
            fake::GetScript().initialize = DIERR_GENERIC;
            break;
        }
    }
    // Runs at each poll of the fake devices. The frame number is stored first, so a present that
    // follows is matched against this poll.
    fake::SetPollHook([closes, frame](int poll) {
        *frame = poll;
        for (int close : *closes) {
            if (close == poll) {
                // The message is posted, not sent: it waits in the queue for the program's own
                // message loop, like a player closing the window.
                PostMessageA(qzplatform::MainWindow(), WM_CLOSE, 0, 0);
            }
        }
    });
    // Without a dump command no observer is set, and presenting goes on unobserved.
    if (!dumps->empty()) {
        qzd3d9::SetPresentObserver([dumps, frame](const qzd3d9::IPresentedFrame& presented) {
            for (const InputCommand& dump : *dumps) {
                // The counter starts at 0 and parsed commands at 1, so a picture presented before
                // the first poll is not dumped. Several dumps may name the same frame, and each
                // one is written.
                if (dump.frame == *frame) {
                    WriteDump(presented, dump);
                }
            }
        });
    }
}

} // namespace qztest
