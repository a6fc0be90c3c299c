/*
 * Drives one check run from the command line to the exit code. The database is found first, then
 * the arguments are parsed, missing names are prompted for, the HEX file is loaded, the report
 * path is tested, a script is chosen and its lines are executed against the image. A run that gets
 * past the usage text ends by a thrown TalisExit, the successful END included, and one handler
 * turns it into the console line, the report line and the code. The RomCheck passed in carries the
 * state between these steps, so their order matters.
 */
#include "utils/talis2/talis2.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <istream>
#include <ostream>

#include "glyph/chipdb/script_reader.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/strformat.h"
#include "platform/text.h"
#include "utils/talis2/rom_hex_reader.h"
#include "utils/talis2/talis_database.h"
#include "utils/talis2/zrd_interpreter.h"
#include "utils/talis2/zrd_tokenizer.h"

namespace talis2 {

namespace {

constexpr size_t kMaxChipName = 255;
// In place of a name the prompt never received.
constexpr char kEndOfInput[] = "(end of input)";

void PrintUsage(std::ostream& out) {
  out << "\n"
      << "TQ3x/TQ4x series ROM DATA check Utility Version " << kTalisVersion << "\n"
      << "Usage:\n"
      << "  TALIS2.EXE chip-name in-file[.ext] [out-file[.ext] [comment]]\n"
      << "    chip-name : must be specified (ex. TQ31F1306A)\n"
      << "    in-file   : must be specified (If [.ext] is ommited, TALIS2 uses '.HEX'.)\n"
      << "    out-file  : If out-file is ommited, TALIS2 uses in-file with '.REL'.\n"
      << "    comment   : If you use comment, you must specify out-file.\n";
}

// Prompts until a line that is not empty; false at the end of the input.
bool Prompt(std::istream& in, std::ostream& out, const char* prompt, std::string& answer) {
  // A line of blanks trims to nothing and brings the prompt up again; the length cut is made
  // before the trim.
  for (;;) {
    out << prompt << std::flush;
    std::string line;
    if (!std::getline(in, line)) return false;
    if (line.size() > kMaxZrdLine) line.resize(kMaxZrdLine);
    answer = std::string(platform::TrimSpaces(line));
    if (!answer.empty()) return true;
  }
}

// The input file: an extension is added when none is given; ".HEX" is
// looked for as written first, then in any case.
std::string InputPath(const std::string& given) {
  std::string path = platform::AbsolutePath(given);
  if (!platform::SplitPath(path).ext.empty()) return path;
  std::string hex = path + ".HEX";
  if (platform::FileExists(hex)) return hex;
  if (auto found = platform::FindFileNoCase(platform::FolderOf(hex), platform::FileNameOf(hex))) {
    return *found;
  }
  return hex;
}

// The report is written whole at the end; here it must be possible to make it.
// 0 when the report can be written at `path`, else the errno that says why.
int ReportWriteError(const std::string& path) {
  // Tested first because a folder can pass the W_OK test below and still can't be written as a
  // file.
  if (platform::IsDirectory(path)) return EISDIR;
  if (platform::FileExists(path)) return ::access(path.c_str(), W_OK) == 0 ? 0 : errno;
  std::string folder = platform::FolderOf(path);
  if (!platform::IsDirectory(folder)) return platform::FileExists(folder) ? ENOTDIR : ENOENT;
  // A new file needs both write and search permission on its folder.
  return ::access(folder.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

void PrintDebug(std::ostream& out, const std::string& db, const std::string& script,
                const RomCheck& rc) {
  out << "   **** Debug Information ****\n"
      << "DB directory : " << db << "\n"
      << "Script file  : " << script << "\n"
      << "HEX file     : " << rc.hex_path << "\n"
      << "REL file     : " << rc.report_path << "\n";
  for (size_t i = 0; i < rc.comments.size(); ++i) {
    out << (i == 0 ? "Comment      : <" : "               <") << rc.comments[i] << ">\n";
  }
}

}  // namespace

void ParseTalisArguments(const std::vector<std::string>& args, TalisOptions& options,
                         RomCheck& rc) {
  // Counts names only, so an option may stand before, between or after them without shifting their
  // places.
  int positional = 0;
  for (const std::string& arg : args) {
    if (platform::IsOptionArgument(arg)) {
      // Drops the option character, so "-MASK" and "/mask" compare alike.
      std::string word = arg.substr(1);
      auto is = [&](const char* w) { return platform::EqualsNoCase(word, w); };
      if (is("?") || is("H")) options.usage = true;
      else if (is("E") || is("IDE")) {}
      else if (is("DEBUG")) options.debug = true;
      else if (is("MASK")) rc.rom_kind = kRomMask;
      else if (is("OTP")) rc.rom_kind = kRomOtp;
      else if (is("FLASH")) rc.rom_kind = kRomFlash;
      else TALIS_ERR(8, "Invalid program option %s\n", arg.c_str());
      continue;
    }
    // The first three names are chip, input and output; each later one is a word of the comment.
    // That is why a comment needs an explicit output name.
    switch (positional++) {
      case 0: options.chip = arg.substr(0, kMaxChipName); break;
      case 1: options.input = arg; break;
      case 2: options.output = arg; break;
      default: AddCommentWord(rc.comments, arg); break;
    }
  }
}

void RunZrdScript(RomCheck& rc, const std::string& path) {
  std::string text;
  if (!platform::ReadWholeFile(path, text, nullptr, uint64_t{64} << 20)) {
    TALIS_ERR(6, "Unexpected EOF of ZRD file : %s", path.c_str());
  }
  chipdb::ForEachTextLine(text, [&](std::string_view line, int line_no) {
    // A result of 0 means the line was not accepted. END does not return here: it throws TalisExit
    // with code 0.
    if (ExecuteZrdLine(rc, TokenizeZrdLine(line)) == 0) {
      TALIS_ERR(6, "ZRD file format error : %s line %d\n", path.c_str(), line_no);
    }
    return true;
  });
  // Reached only when the lines run out, so a script without END is a failure even if each of its
  // lines was good.
  TALIS_ERR(6, "Unexpected EOF of ZRD file : %s", path.c_str());
}

int RunTalis2(const std::vector<std::string>& args, const std::string& program_folder,
              std::istream& in, std::ostream& out, RomCheck& rc) {
  int code = 0;
  try {
    BitReversalTable();
    // Comes before the arguments are looked at, so even a request for usage ends with code 6 when
    // there is no database.
    std::string db = LocateRomCheckDatabase(program_folder);
    TalisOptions options;
    ParseTalisArguments(args, options, rc);
    // Acted on after the whole command line is parsed, so an invalid option after "-?" still ends
    // the run with code 8.
    if (options.usage) {
      PrintUsage(out);
      return 0;
    }
    if (options.input.empty()) out << "TALIS2 ROM data Check Program " << kTalisVersion << "\n\n";
    // At the end of the input the answer can never come: the run ends, and
    // the message says why there is no name to show.
    if (options.chip.empty() && !Prompt(in, out, "    [Chip name ] ", options.chip)) {
      TALIS_ERR(3, "%s chip name illegal\n", kEndOfInput);
    }
    // A chip name from the command line is already cut to this length; this gives a typed one the
    // same limit.
    options.chip.resize(std::min(options.chip.size(), kMaxChipName));
    if (options.input.empty() && !Prompt(in, out, "    [Input file] ", options.input)) {
      TALIS_ERR(2, "%s file open error\n", kEndOfInput);
    }
    rc.hex_path = InputPath(options.input);
    if (options.output.empty()) {
      // The default report goes beside the HEX file: /p/prog.HEX gives /p/prog.REL.
      platform::PathParts parts = platform::SplitPath(rc.hex_path);
      options.output = parts.folder + parts.name + ".REL";
    }
    // Runs while report_open is still false, so an unreadable or bad HEX file leaves no report
    // behind.
    ReadRomHexFile(rc, rc.hex_path);

    rc.report_path = platform::AbsolutePath(options.output);
    if (platform::SplitPath(rc.report_path).ext.empty()) rc.report_path += ".REL";
    if (const int err = ReportWriteError(rc.report_path)) {
      // Built by hand because TALIS_ERR takes no separate reason, which is printed on a line of
      // its own.
      TalisExit exit;
      exit.code = 9;
      exit.message = platform::StrPrintf("%s Print data file open error\n", rc.report_path.c_str());
      exit.reason = std::strerror(err);
      throw exit;
    }
    // From here on an error message also goes into the report, and the report is written whatever
    // the code.
    rc.report_open = true;

    rc.chip_name = options.chip;
    std::string script;
    if (options.chip == "*") {
      script = IdentifyChipFromHex(db, rc);
      if (script.empty()) TALIS_ERR(3, "Chip name can't be get from HEX file.\n");
    } else {
      script = ScriptForChip(db, rc.chip_name, rc.rom_kind);
    }
    // The default must wait until the script is chosen: while the kind is unset, a synonym may
    // still set it, and an IDENTIFY line may ask for any kind. Setting mask earlier would rule out
    // OTP and flash scripts.
    if (rc.rom_kind == kRomUnset) rc.rom_kind = kRomMask;
    if (options.debug) PrintDebug(out, db, script, rc);
    RunZrdScript(rc, script);
  } catch (const TalisExit& exit) {
    code = exit.code;
    if (exit.has_message) {
      // Adds a newline to the message's own, so a message that already ends in one is followed by
      // a blank line.
      std::string line = platform::StrPrintf("TALIS_ERR(%d):%s\n", exit.code, exit.message.c_str());
      out << line;
      if (rc.report_open) rc.report.Text(line);
      if (!exit.reason.empty()) out << "        (" << exit.reason << ")\n";
    }
  }
  out << std::flush;
  // Runs for good and failed endings alike, and a failed write replaces the run's own code with 9.
  if (rc.report_open && !rc.report.WriteFile(rc.report_path)) {
    out << "TALIS_ERR(9):Print data file write error\n" << std::flush;
    return 9;
  }
  return code;
}

}  // namespace talis2
