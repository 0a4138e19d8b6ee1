/*
 * Implements the tessaro-reg command line: Run picks a command from the first argument, and each
 * command parses its KEY into a root hive and a path. It then either loads that hive's tree with
 * HiveFile::Load to read it, or edits the tree inside a HiveFile::Update callback. Commands report
 * failure by throwing UsageError, NotFound or any std::exception, and Run turns each into a
 * message on err and an exit code. Value text follows the .reg file syntax, and both the hex: form
 * and import go through the same ParseRegText parser.
 */
#include "reg_tool.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "platform/registry.h"

namespace tessaro_reg {
namespace {

using platform::HiveFile;
using platform::HKEY;
using platform::RegKey;
using platform::RegValue;

// Printed after every usage error as well as for help, so the message is shown next to the syntax.
constexpr const char* kUsageText =
    "usage: tessaro-reg get KEY NAME\n"
    "       tessaro-reg set KEY NAME VALUE     VALUE: dword:N (decimal or 0x hex), hex:01,02,..,\n"
    "                                          string:TEXT or TEXT\n"
    "       tessaro-reg delete KEY [NAME]\n"
    "       tessaro-reg list KEY\n"
    "       tessaro-reg export [KEY]\n"
    "       tessaro-reg import FILE|-\n"
    "KEY: HKEY_LOCAL_MACHINE\\Software\\... or HKLM\\Software\\... (also HKCU, HKCR); NAME @ is the\n"
    "default value.\n";

// Where the hives are for this user, as RegistryFolder chooses.
std::string FoldersText() {
  std::string text = "Folders:\n";
  // A non-empty TESSARO_REGISTRY_DIR overrides the per-hive folders, so they are not reported at
  // all; an empty value counts as unset.
  if (const char* dir = std::getenv("TESSARO_REGISTRY_DIR"); dir && *dir) {
    return text + "  all three hives: " + dir + " (TESSARO_REGISTRY_DIR)\n";
  }
  text += "  HKEY_CURRENT_USER: " + platform::RegistryFolder(platform::HKEY_CURRENT_USER) + " (this user's own)\n";
  text += "  HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT: " + platform::RegistryFolder(platform::HKEY_LOCAL_MACHINE);
  // HKLM and HKCR share one folder, and comparing it with MachineRegistryFolder tells the
  // machine's shared hives apart from the user's own folder.
  if (platform::RegistryFolder(platform::HKEY_LOCAL_MACHINE) == platform::MachineRegistryFolder()) {
    text += " (the machine's; root and members of group tessaro may read and change them)\n";
  } else {
    text += " (no machine folder " + platform::MachineRegistryFolder() + " here: the user's folder)\n";
  }
  return text + "  TESSARO_REGISTRY_DIR=DIR puts all three hives into DIR.\n";
}

// Thrown for a bad command line; Run prints the message plus the usage text and returns kUsage.
struct UsageError {
  std::string message;
};
// Thrown when a key, value or import file is missing; Run prints only the message and returns
// kNotFound.
struct NotFound {
  std::string message;
};

// A parsed KEY argument: the root hive, the path below the root as SplitRootedKeyPath gives it,
// and the text as typed, kept for error messages.
struct KeyArg {
  HKEY root;
  std::string path;
  std::string text;
};

KeyArg ParseKey(const std::string& text) {
  // The HKLM root is only a placeholder until SplitRootedKeyPath fills root and path; a false
  // return means the root name was not recognised.
  KeyArg key{platform::HKEY_LOCAL_MACHINE, {}, text};
  if (!platform::SplitRootedKeyPath(text, key.root, key.path)) {
    throw UsageError{"unknown root key in '" + text + "' (use HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, "
                     "HKEY_CLASSES_ROOT or HKLM, HKCU, HKCR)"};
  }
  return key;
}

// The command line spells the default value as @, and that value is stored under the empty name.
std::string ValueNameArg(const std::string& name) { return name == "@" ? std::string() : name; }

RegValue ParseValueArg(const std::string& name, const std::string& text) {
  // The type is chosen by prefix (dword:, hex:, string:), and anything else is stored as a string,
  // so string: is only needed when the text itself starts with a prefix, as in string:dword:3.
  if (text.rfind("dword:", 0) == 0) {
    std::string digits = text.substr(6);
    bool negative = false;
    if (!digits.empty() && digits[0] == '-') {
      negative = true;
      digits.erase(0, 1);
    }
    int base = 10;
    // At least one digit must follow 0x; a bare 0x stays base 10, where from_chars stops at the x
    // and the end-pointer check rejects it.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
      base = 16;
      digits.erase(0, 2);
    }
    uint64_t v = 0;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, base);
    // Negative values may reach 2147483648 and positive ones 0xFFFFFFFF; anything larger, trailing
    // characters, no digits, or a negative hex number all give a usage error.
    const bool fits = negative ? v <= 2147483648ull : v <= 0xFFFFFFFFull;
    if (digits.empty() || ec != std::errc() || ptr != digits.data() + digits.size() || !fits ||
        (negative && base == 16)) {
      throw UsageError{"bad dword value '" + text + "'"};
    }
    const auto u = static_cast<uint32_t>(v);
    // Negation wraps in uint32_t: dword:-5 gives v = 5 and stores 4294967291, which ValueData
    // prints back as -5.
    return RegValue::Dword(name, negative ? 0u - u : u);
  }
  if (text.rfind("hex:", 0) == 0) {
    try {
      // The value is wrapped in a one-value .reg document under a dummy key so the file parser
      // handles the hex syntax; its parse exceptions become a usage error.
      const std::string doc = std::string(platform::kRegFileHeader) + "\n[HKLM\\x]\n\"v\"=" + text + "\n";
      const platform::RegText parsed = platform::ParseRegText(doc, "value");
      return RegValue::Binary(name, parsed.sections.at(0).entries.at(0).value.bytes);
    } catch (const platform::ERegistryException&) {
      throw UsageError{"bad hex value '" + text + "' (expected hex:01,02,...)"};
    }
  }
  if (text.rfind("string:", 0) == 0) return RegValue::String(name, text.substr(7));
  return RegValue::String(name, text);
}

// The text printed by get: strings are printed raw, dwords as signed decimal (0xFFFFFFFF prints
// -1), and other types as the part after the first '=' of FormatRegValue's line, e.g.
// hex:01,02,ff.
std::string ValueData(const RegValue& v) {
  switch (v.DataType()) {
    case platform::RegDataType::String: return v.text;
    case platform::RegDataType::Integer: return std::to_string(static_cast<int32_t>(v.dword));
    default: {
      const std::string line = platform::FormatRegValue(v);
      return line.substr(line.find('=') + 1);
    }
  }
}

// Throws NotFound instead of returning null, so callers can use the reference directly.
const RegKey& FindKey(const RegKey& tree, const KeyArg& key) {
  const RegKey* found = tree.Find(key.path);
  if (!found) throw NotFound{"key not found: " + key.text};
  return *found;
}

void Get(const std::vector<std::string>& args, std::ostream& out) {
  if (args.size() != 3) throw UsageError{"get needs KEY and NAME"};
  const KeyArg key = ParseKey(args[1]);
  // Load returns the tree by value, so get, list and export only read the hive.
  const RegKey tree = HiveFile(key.root).Load();
  const RegValue* v = FindKey(tree, key).FindValue(ValueNameArg(args[2]));
  if (!v) throw NotFound{"value not found: " + key.text + " " + args[2]};
  out << ValueData(*v) << '\n';
}

void Set(const std::vector<std::string>& args) {
  if (args.size() != 4) throw UsageError{"set needs KEY, NAME and VALUE"};
  const KeyArg key = ParseKey(args[1]);
  // The value is parsed before the hive is opened, so a bad VALUE fails without touching it.
  RegValue value = ParseValueArg(ValueNameArg(args[2]), args[3]);
  HiveFile(key.root).Update([&](RegKey& tree) {
    // Create is used rather than Find, so set makes any missing keys along the path.
    tree.Create(key.path).SetValue(value);
    return true;
  });
}

void Delete(const std::vector<std::string>& args) {
  if (args.size() != 2 && args.size() != 3) throw UsageError{"delete needs KEY and optionally NAME"};
  const KeyArg key = ParseKey(args[1]);
  // Only deleting a root key as a whole is refused; deleting a value that sits directly under a
  // root is allowed.
  if (args.size() == 2 && key.path.empty()) throw UsageError{"a root key cannot be deleted"};
  bool found = false;
  HiveFile(key.root).Update([&](RegKey& tree) {
    if (args.size() == 3) {
      RegKey* k = tree.Find(key.path);
      found = k && k->RemoveValue(ValueNameArg(args[2]));
    } else {
      found = tree.RemovePath(key.path);
    }
    // found is also the callback's result handed back to Update; after Update, a miss is reported
    // as NotFound.
    return found;
  });
  if (!found) throw NotFound{args.size() == 3 ? "value not found: " + key.text + " " + args[2] : "key not found: " + key.text};
}

void List(const std::vector<std::string>& args, std::ostream& out) {
  if (args.size() != 2) throw UsageError{"list needs KEY"};
  const KeyArg key = ParseKey(args[1]);
  const RegKey tree = HiveFile(key.root).Load();
  const RegKey& k = FindKey(tree, key);
  // Values are printed in .reg form first, then each subkey's name in brackets.
  for (const RegValue& v : k.Values()) out << platform::FormatRegValue(v) << '\n';
  for (const auto& sub : k.SubKeys()) out << '[' << sub->Name() << "]\n";
}

void Export(const std::vector<std::string>& args, std::ostream& out) {
  if (args.size() > 2) throw UsageError{"export takes at most one KEY"};
  // Header plus a blank line; FormatRegKey appends each key's sections to text.
  std::string text = std::string(platform::kRegFileHeader) + "\n\n";
  if (args.size() == 2) {
    const KeyArg key = ParseKey(args[1]);
    const RegKey tree = HiveFile(key.root).Load();
    const RegKey& k = FindKey(tree, key);
    // The key's own spelling, not the one typed on the command line.
    std::string spelled = platform::RootKeyName(key.root);
    // Walks the path one segment at a time to collect each key's stored name, so
    // hkcu\software\korvex is printed as HKEY_CURRENT_USER\Software\Korvex; FindKey above has
    // already found the key.
    const RegKey* walk = &tree;
    std::string rest = key.path;
    while (!rest.empty()) {
      const size_t slash = rest.find('\\');
      walk = walk->FindSubKey(rest.substr(0, slash));
      spelled += "\\" + walk->Name();
      rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
    }
    platform::FormatRegKey(k, spelled, text);
  } else {
    // With no KEY, all three hives are exported in a fixed order: HKLM, HKCU, HKCR.
    for (HKEY root : {platform::HKEY_LOCAL_MACHINE, platform::HKEY_CURRENT_USER, platform::HKEY_CLASSES_ROOT}) {
      platform::FormatRegKey(HiveFile(root).Load(), platform::RootKeyName(root), text);
    }
  }
  out << text;
}

void Import(const std::vector<std::string>& args, std::istream& in) {
  if (args.size() != 2) throw UsageError{"import needs FILE or -"};
  std::string text;
  std::string source = args[1];
  if (args[1] == "-") {
    source = "<stdin>";
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } else {
    // Opened in binary mode so the parser receives the bytes unaltered, CRLF line ends included.
    std::ifstream file(args[1], std::ios::binary);
    if (!file) throw NotFound{"cannot open " + args[1]};
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  // Parse everything first, so that a broken line changes no hive at all.
  const platform::RegText parsed = platform::ParseRegText(text, source);
  // Only hives named by at least one section are opened for update, and each receives the whole
  // parsed text together with its root.
  for (HKEY root : {platform::HKEY_LOCAL_MACHINE, platform::HKEY_CURRENT_USER, platform::HKEY_CLASSES_ROOT}) {
    bool touches = false;
    for (const auto& s : parsed.sections) touches = touches || s.root == root;
    if (!touches) continue;
    HiveFile(root).Update([&](RegKey& tree) {
      platform::ApplyRegText(parsed, root, tree);
      return true;
    });
  }
}

}  // namespace

// Returns kOk, kUsage, kNotFound or kFailed; the tests expect 0, 2, 1 and 3 for these.
int Run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  try {
    if (args.empty()) throw UsageError{"no command"};
    const std::string& cmd = args[0];
    if (cmd == "get") {
      Get(args, out);
    } else if (cmd == "set") {
      Set(args);
    } else if (cmd == "delete") {
      Delete(args);
    } else if (cmd == "list") {
      List(args, out);
    } else if (cmd == "export") {
      Export(args, out);
    } else if (cmd == "import") {
      Import(args, in);
    } else if (cmd == "-h" || cmd == "--help" || cmd == "help") {
      out << kUsageText << FoldersText();
    } else {
      throw UsageError{"unknown command '" + cmd + "'"};
    }
    return kOk;
  } catch (const UsageError& e) {
    err << "tessaro-reg: " << e.message << '\n' << kUsageText;
    return kUsage;
  } catch (const NotFound& e) {
    err << "tessaro-reg: " << e.message << '\n';
    return kNotFound;
  } catch (const std::exception& e) {
    err << "tessaro-reg: " << e.what() << '\n';
    return kFailed;
  }
}

}  // namespace tessaro_reg
