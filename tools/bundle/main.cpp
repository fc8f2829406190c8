// starthost-bundle: packs folders into content bundles, lists them, and makes
// and uses the Ed25519 keys that sign downloadable bundles.
//
//   pack DIR OUT          every file of DIR becomes an asset named by its path
//                         relative to DIR; "*.scene.json" is a Scene, "*.asset"
//                         a data asset of its "$type", anything else a TextAsset
//   list BUNDLE           one "name<TAB>type" line per asset
//   keygen --private F --public F
//                         writes a key pair as PEM files (PKCS#8 private key,
//                         SubjectPublicKeyInfo public key) and prints the raw
//                         public key in base64, as app.json carries it
//   sign FILE --hash H --key F
//                         prints the bundle signature of FILE under the hash
//                         tag H, the version record's fifth field
//   record BUNDLE --folder F --name N --hash H --key F
//                         prints the whole version record line
//   verify BUNDLE --record FILE --pub F
//                         checks a bundle against a version record as the
//                         host does, and says why not
//
// Run-time errors go to stderr as "error: TEXT" with exit status 1, usage
// errors with 2; pack writes to a temporary file beside OUT and renames it, so
// a failed pack leaves no OUT.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <vector>

#include "cli/ToolCli.h"
#include "engine/base/FileSystem.h"
#include "engine/base/Log.h"
#include "engine/base/errors.h"
#include "engine/base/text.h"
#include "engine/bundle/AssetBundle.h"
#include "engine/net/Sha256.h"
#include "engine/net/Signature.h"

namespace fs = std::filesystem;

namespace {

// Carries a finished message for the user. main catches it, puts "error: " in front and a newline
// behind, and returns the run failure status, so the text should hold neither.
class ToolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Turns the engine's read error into a message that names the path; other exceptions pass through
// to main unchanged.
std::string ReadFile(const fs::path& path) {
  try {
    return engine::fs::ReadFile(path.string());
  } catch (const engine::fs::ReadError& e) {
    throw ToolError("cannot read " + path.string() + ": " + e.reason());
  }
}

// One file on its way into the archive. libzip is handed a pointer to bytes, not a copy, so the
// object must stay alive and unmoved until the archive is closed.
struct Asset {
  std::string name;
  std::string type;
  std::string bytes;
};

// The name decides first, and only an ".asset" file has its content parsed. So "notes.json" is a
// text asset whatever it holds, while "a.asset" holding {"$type":"Foo"} has the type Foo.
std::string TypeOf(const std::string& name, const std::string& bytes, const fs::path& file) {
  if (name.ends_with(engine::AssetBundle::kSceneSuffix)) return engine::AssetBundle::kSceneType;
  if (!name.ends_with(".asset")) return engine::AssetBundle::kTextAssetType;
  // With the last argument false a syntax error gives a discarded value instead of an exception,
  // which lets the message name the file.
  nlohmann::json document = nlohmann::json::parse(bytes, nullptr, false);
  if (document.is_discarded())
    throw ToolError(file.string() + ": bad .asset JSON: not valid JSON");
  if (!document.is_object())
    throw ToolError(file.string() + ": bad .asset JSON: not an object");
  auto type = document.find("$type");
  // The end check must come first, as the other two read through the iterator. An empty "$type" is
  // refused like an absent one.
  if (type == document.end() || !type->is_string() || type->get<std::string>().empty())
    throw ToolError(file.string() + ": bad .asset JSON: no \"$type\" text");
  return type->get<std::string>();
}

// Works in two passes: the first gathers names into a sorted map, the second reads, types and
// checks the files in that order. The first bad file by name is therefore the one reported, and
// nothing has been written yet when that happens.
std::vector<Asset> Collect(const fs::path& dir) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) throw ToolError("no such folder: " + dir.string());
  // Names first, in order, so that errors and the archive do not depend on folder order.
  std::map<std::string, fs::path> files;
  try {
    // Folders themselves give no entry, so an empty one leaves no trace in the bundle. A link to a
    // regular file counts as a file, but a link to a folder is not followed.
    for (const auto& entry : fs::recursive_directory_iterator(dir))
      if (entry.is_regular_file())
        files.emplace(fs::relative(entry.path(), dir).generic_string(), entry.path());
  } catch (const fs::filesystem_error& e) {
    throw ToolError(std::string("cannot read the folder: ") + e.what());
  }
  std::vector<Asset> assets;
  std::map<std::string, std::string> scenes;  // scene name -> asset name
  for (const auto& [name, file] : files) {
    // Pack adds its own entry under this name. The whole relative name is compared, so the same
    // file name in a subfolder is allowed.
    if (name == engine::AssetBundle::kManifestName)
      throw ToolError(file.string() + ": the name is reserved for the manifest");
    std::string bytes = ReadFile(file);
    std::string type = TypeOf(name, bytes, file);
    if (type == engine::AssetBundle::kSceneType) {
      std::string scene = engine::AssetBundle::SceneNameOf(name);
      // Asset names are unique as paths, yet two of them may give the same scene name. emplace
      // keeps the first one, so the message can show both assets, the earlier in name order first.
      auto [it, fresh] = scenes.emplace(scene, name);
      if (!fresh)
        throw ToolError("two scenes named \"" + scene + "\": " + it->second + " and " + name);
    }
    assets.push_back({name, std::move(type), std::move(bytes)});
  }
  return assets;
}

// Adds one entry with a fixed time stamp, so that equal input packs to equal bytes.
void AddEntry(zip* archive, const std::string& name, const std::string& bytes) {
  // The final 0 tells libzip not to free the buffer, and it does not copy it either: the bytes are
  // read in zip_close, so the caller must keep them until then.
  zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
  if (!source) throw ToolError(name + ": " + zip_strerror(archive));
  zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    // The source belongs to the archive only once zip_file_add has succeeded; on failure it has to
    // be freed here.
    zip_source_free(source);
    throw ToolError(name + ": " + zip_strerror(archive));
  }
  constexpr zip_uint16_t kTime = 0;                    // 00:00:00
  // DOS dates hold the years since 1980 from bit 9 up, the month in bits 5 to 8 and the day in
  // bits 0 to 4: 0 + 32 + 1 = 33.
  constexpr zip_uint16_t kDate = (0 << 9) | (1 << 5) | 1;  // 1980-01-01
  if (zip_file_set_dostime(archive, static_cast<zip_uint64_t>(index), kTime, kDate, 0) != 0)
    throw ToolError(name + ": " + zip_strerror(archive));
}

// Everything is collected and checked before the archive is opened, so bad input fails with
// nothing on disk. The manifest goes in first and maps each asset name to its type. Both assets
// and manifest are locals of this function because libzip reads their bytes as late as zip_close.
void Pack(const fs::path& dir, const fs::path& out) {
  std::vector<Asset> assets = Collect(dir);
  nlohmann::json table = nlohmann::json::object();
  for (const auto& a : assets) table[a.name] = a.type;
  // The JSON object keeps its keys sorted, so equal folders give equal manifest bytes. dump throws
  // on a file name that is not valid UTF-8, which ends the pack here.
  std::string manifest = nlohmann::json{{"assets", table}}.dump();

  fs::path temp = out;
  // Appends to the file name and adds no path separator: with process id 42, "x/b" becomes
  // "x/b.partial-42". Being in the same folder lets the rename below work within one file system,
  // and the process id keeps two packs running at once apart.
  temp += ".partial-" + std::to_string(::getpid());
  int code = 0;
  // Truncating drops whatever an earlier run with the same process id may have left under this
  // name.
  zip* archive = zip_open(temp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!archive) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw ToolError("cannot write " + out.string() + ": " + text);
  }
  try {
    AddEntry(archive, engine::AssetBundle::kManifestName, manifest);
    for (const auto& a : assets) AddEntry(archive, a.name, a.bytes);
  } catch (...) {
    // Frees the archive without writing it; closing it instead would produce a file with only some
    // of the entries.
    zip_discard(archive);
    throw;
  }
  // The real writing happens here, so a full disk shows up at this call and not in AddEntry. A
  // failed close leaves the archive allocated: its message has to be copied before zip_discard
  // frees it.
  if (zip_close(archive) != 0) {
    std::string text = zip_strerror(archive);
    zip_discard(archive);
    std::error_code ec;
    fs::remove(temp, ec);
    throw ToolError("cannot write " + out.string() + ": " + text);
  }
  std::error_code ec;
  // The rename replaces an existing bundle in one step, so a reader sees either the old file or
  // the complete new one.
  fs::rename(temp, out, ec);
  if (ec) {
    fs::remove(temp, ec);
    throw ToolError("cannot write " + out.string() + ": " + ec.message());
  }
}

// Prints to stdout in the order the bundle reports its assets; a null result from loading is the
// one failure handled here.
void List(const std::string& path) {
  auto bundle = engine::AssetBundle::LoadFromFile(path);
  if (!bundle) throw ToolError("cannot open " + path + " as a bundle");
  for (const auto& [name, type] : bundle->Assets()) std::cout << name << '\t' << type << '\n';
}

// O_EXCL makes the call fail if the path exists, even as a dangling link. That is also why the
// unlink after a failure can only hit a file this call created. The mode is set before the first
// byte is written, so the content does not sit in the file under another mode.
void WriteNew(const std::string& path, const std::string& text, mode_t mode) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) throw ToolError("cannot create " + path + ": " + std::strerror(errno));
  // The umask may have narrowed the mode; a private key must not be wider, so set it exactly.
  bool ok = ::fchmod(fd, mode) == 0 &&
            ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
            ::fsync(fd) == 0;
  int saved = errno;
  // close stands on the left so that it runs even when an earlier step has failed; its own failure
  // counts as a failed write.
  ok = ::close(fd) == 0 && ok;
  if (!ok) {
    ::unlink(path.c_str());
    throw ToolError("cannot write " + path + ": " + std::strerror(saved));
  }
}

// Lets a Pkey release its key on each path out of a function, including the many that throw.
struct PkeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// Key files never prompt: an encrypted key is not one we can read.
int NoPassphrase(char*, int, int, void*) { return -1; }

// Returns null when the text does not hold a key of the asked kind and leaves the message to
// ReadKey. The BIO only points into text, so it is freed before returning. The error queue is
// cleared because a failed parse is an expected outcome here and its entries would otherwise stay
// for later OpenSSL calls on this thread.
Pkey ParsePem(const std::string& text, bool privateKey) {
  BIO* bio = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
  if (bio == nullptr) throw ToolError("out of memory");
  EVP_PKEY* key = privateKey ? PEM_read_bio_PrivateKey(bio, nullptr, NoPassphrase, nullptr)
                             : PEM_read_bio_PUBKEY(bio, nullptr, NoPassphrase, nullptr);
  BIO_free(bio);
  ERR_clear_error();
  return Pkey(key);
}

// The Ed25519 key of a PEM file, as the base64 text of its raw 32 bytes that
// the engine takes.
std::string ReadKey(const std::string& path, bool privateKey) {
  const std::string text = ReadFile(path);
  Pkey key = ParsePem(text, privateKey);
  if (!key) {
    // The second attempt, with the opposite kind, serves only to give a better message: a public
    // key file passed to --key is reported as such instead of as unreadable.
    if (ParsePem(text, !privateKey))
      throw ToolError(path + (privateKey ? ": a public key, where the private key is needed"
                                         : ": a private key, where the public key is needed"));
    throw ToolError(path + (privateKey ? ": not a PEM private key (PKCS#8)"
                                       : ": not a PEM public key (SubjectPublicKeyInfo)"));
  }
  if (EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) {
    // OpenSSL may have no name for the type, and adding a null pointer to a string is undefined,
    // hence the fallback below.
    const char* type = EVP_PKEY_get0_type_name(key.get());
    throw ToolError(path + ": a key of type " + (type != nullptr ? type : "unknown") +
                    ", where an Ed25519 key is needed");
  }
  std::uint8_t raw[32];
  // Passed in as the room available and returned as the bytes written; the check below accepts
  // exactly 32.
  std::size_t length = sizeof raw;
  const bool ok = privateKey ? EVP_PKEY_get_raw_private_key(key.get(), raw, &length) == 1
                             : EVP_PKEY_get_raw_public_key(key.get(), raw, &length) == 1;
  if (!ok || length != sizeof raw) throw ToolError(path + ": cannot read the Ed25519 key");
  std::string base64 = engine::EncodeBase64(raw);
  // A plain memset on a buffer that is not read again may be optimised away; this call is not.
  OPENSSL_cleanse(raw, sizeof raw);
  return base64;
}

// The null cipher and passphrase arguments mean that a private key is written unencrypted, so its
// protection rests on the file mode Keygen passes to WriteNew.
std::string PemOf(EVP_PKEY* key, bool privateKey) {
  BIO* bio = BIO_new(BIO_s_mem());
  const bool ok = bio != nullptr &&
                  (privateKey ? PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr)
                              : PEM_write_bio_PUBKEY(bio, key)) == 1;
  char* data = nullptr;
  // The data pointer belongs to the BIO and is not null-terminated, so the text is copied by
  // length before BIO_free.
  const long length = ok ? BIO_get_mem_data(bio, &data) : 0;
  std::string text = ok ? std::string(data, static_cast<std::size_t>(length)) : std::string();
  BIO_free(bio);
  if (!ok) throw ToolError("cannot write the key as PEM");
  return text;
}

// Both paths are tested before anything is made, so an existing public file does not leave a fresh
// private key behind. WriteNew refuses existing files again, which covers a file that appears in
// between.
void Keygen(const std::string& privatePath, const std::string& publicPath) {
  std::error_code ec;
  for (const auto& p : {privatePath, publicPath})
    if (fs::exists(p, ec)) throw ToolError(p + " exists; a key is never overwritten");
  Pkey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
  if (!key) throw ToolError("cannot generate an Ed25519 key");
  std::uint8_t raw[32];
  std::size_t length = sizeof raw;
  // Read before the files are written, so a failure here leaves none.
  if (EVP_PKEY_get_raw_public_key(key.get(), raw, &length) != 1 || length != sizeof raw)
    throw ToolError("cannot read the generated public key");
  WriteNew(privatePath, PemOf(key.get(), true), 0600);
  // The pair is kept whole or not at all. If both options name the same path, the first write
  // succeeds, the second fails because the file now exists, and the key is removed again.
  try {
    WriteNew(publicPath, PemOf(key.get(), false), 0644);
  } catch (...) {
    ::unlink(privatePath.c_str());
    throw;
  }
  std::cout << engine::EncodeBase64(raw) << '\n';
}

// The size is counted from the bytes that were hashed, not asked of the file system, so both
// values describe the same data.
struct Digest {
  std::uint64_t size = 0;
  std::string sha256Hex;
};

// Reads in blocks of 1 MiB, so a large bundle need not fit in memory.
Digest DigestOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ToolError("cannot read " + path + ": " + std::strerror(errno));
  engine::Sha256 sha;
  Digest digest;
  std::vector<char> buffer(1 << 20);
  // The last, short read sets the end-of-file flag and still has its bytes counted. A file of 1.5
  // MiB takes two rounds, 1048576 and 524288 bytes; an empty file takes one round with zero.
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    sha.Update(buffer.data(), static_cast<std::size_t>(in.gcount()));
    digest.size += static_cast<std::uint64_t>(in.gcount());
  }
  // A normal end sets the fail flag too, so only bad tells a real read error from the end of the
  // file.
  if (in.bad()) throw ToolError("cannot read " + path);
  digest.sha256Hex = sha.FinishHex();
  return digest;
}

// The key is the base64 text that ReadKey returns, not PEM.
std::string SignText(std::string_view text, const std::string& key) {
  return engine::SignEd25519(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), key);
}

// The version record's fifth field for a bundle file, and its size.
std::pair<std::string, std::uint64_t> BundleSignature(const std::string& bundlePath, const std::string& hash,
                                                      const std::string& keyPath) {
  // The key is read first, so a wrong key file is reported without hashing the whole bundle. What
  // gets signed is a message built from the tag, the size and the SHA-256 of the file, which ties
  // the file's content to that tag.
  const std::string key = ReadKey(keyPath, true);
  const Digest digest = DigestOf(bundlePath);
  return {SignText(engine::BundleSignatureMessage(hash, digest.size, digest.sha256Hex), key), digest.size};
}

void Sign(const std::string& filePath, const std::string& hash, const std::string& keyPath) {
  std::cout << BundleSignature(filePath, hash, keyPath).first << '\n';
}

// Writes the fields in the order Verify reads them, for example f#n#h#120#SIG for a bundle of 120
// bytes. The fields are not escaped, so the RecordField check on the options is what keeps a '#'
// from shifting them.
void Record(const std::string& bundlePath, const std::string& folder, const std::string& name,
            const std::string& hash, const std::string& keyPath) {
  const auto [signature, size] = BundleSignature(bundlePath, hash, keyPath);
  std::cout << folder << '#' << name << '#' << hash << '#' << size << '#' << signature << '\n';
}

// Reads the record as the host reads a downloaded one.
void Verify(const std::string& bundlePath, const std::string& recordPath, const std::string& publicKeyPath) {
  // Goes from cheap to costly: key, record fields, size, signature, and opening the bundle last.
  // Each step throws its own message, so the first mismatch is the one the user sees.
  const std::string publicKey = ReadKey(publicKeyPath, false);
  const std::string record = ReadFile(recordPath);
  const auto fields = engine::text::Split(record, '#');
  // Four fields are enough to read the tag and the size; a missing fifth gets its own message
  // further down.
  if (fields.size() < 4)
    throw ToolError(recordPath + ": the version record has " + std::to_string(fields.size()) +
                    " fields where 4 are needed");
  const std::string& hash = fields[2];
  std::int64_t size = 0;
  try {
    size = engine::text::ParseInt64(fields[3]);
  } catch (const engine::Error& e) {
    throw ToolError(recordPath + ": bad size in the version record: " + e.what());
  }
  // Trimmed because the line that record prints ends in a newline, which would otherwise be part
  // of the signature.
  const std::string signature = fields.size() >= 5 ? engine::text::Trim(fields[4]) : std::string();
  if (signature.empty()) throw ToolError(recordPath + ": the version record carries no bundle signature");
  const Digest digest = DigestOf(bundlePath);
  // The sign is tested before the cast, which would turn -1 into a huge number. A negative size
  // skips this comparison and goes on to the signature check as it stands.
  if (size >= 0 && digest.size != static_cast<std::uint64_t>(size))
    throw ToolError(bundlePath + " is " + std::to_string(digest.size) + " bytes, the version record says " +
                    std::to_string(size));
  std::string whyNot;
  // Takes the tag and size from the record but the digest from the file, so a change to either
  // side makes the check fail.
  if (!engine::VerifyBundleSignature(signature, publicKey, hash, size, digest.sha256Hex, &whyNot))
    throw ToolError("the bundle signature does not hold: " + whyNot);
  auto bundle = engine::AssetBundle::LoadFromFile(bundlePath);
  if (!bundle) throw ToolError(bundlePath + " does not open as a bundle");
  bundle->Unload(false);
  std::cout << "ok: " << bundlePath << " matches the version record (hash " << hash << ", " << size
            << " bytes)\n";
}

// A version record field: one line, no field separator.
CLI::Validator RecordField() {
  // CLI11 takes an empty return value as accepted and any other text as the reason for refusal.
  return CLI::Validator(
      [](std::string& text) -> std::string {
        if (text.empty()) return "must not be empty";
        if (text.find_first_of("#\r\n") != std::string::npos) return "must not hold '#' or a line break";
        return {};
      },
      "FIELD");
}

}  // namespace

// Declares the subcommands, parses, then runs the chosen one inside a single try block that turns
// any standard exception into a message and the run failure status.
int main(int argc, char** argv) {
  CLI::App app{"Packs, lists and signs content bundles, and writes and checks their version records."};
  // Exactly one subcommand may be given, so only one of the calls at the end runs.
  app.require_subcommand(1);

  // Several subcommands bind the same variables, such as bundle and signKey; this works because
  // only one of them is parsed in a run.
  std::string dir, out, bundle, privateKey, publicKey, signKey, folder, name, recordFile;
  // Filled by sign and record, where --hash is required, so the dereferences below hold a value.
  // verify takes its tag from the record file.
  std::optional<std::string> hash;
  auto* pack = app.add_subcommand("pack", "Pack a folder into a bundle");
  pack->add_option("DIR", dir, "Folder to pack")->required();
  pack->add_option("OUT", out, "Bundle file to write")->required();
  auto* list = app.add_subcommand("list", "List a bundle's assets and their types");
  list->add_option("BUNDLE", bundle, "Bundle file")->required();
  auto* keygen = app.add_subcommand(
      "keygen", "Make an Ed25519 key pair as PEM files; prints the public key as app.json's bundlePublicKey");
  keygen->add_option("--private", privateKey, "Private key file to create (PKCS#8 PEM, mode 0600)")->required();
  keygen->add_option("--public", publicKey, "Public key file to create (SubjectPublicKeyInfo PEM)")->required();
  auto* sign = app.add_subcommand("sign", "Print a bundle's signature, the fifth field of its version record");
  sign->add_option("FILE", bundle, "File to sign")->required();
  sign->add_option("--hash", hash, "The version record's hash field (the tag the bundle is stored under)")
      ->required()
      ->check(RecordField());
  sign->add_option("--key", signKey, "Private key file (PEM)")->required();
  auto* record = app.add_subcommand("record", "Print the version record line of a bundle");
  record->add_option("BUNDLE", bundle, "Bundle file")->required();
  record->add_option("--folder", folder, "Folder field")->required()->check(RecordField());
  record->add_option("--name", name, "Name field")->required()->check(RecordField());
  record->add_option("--hash", hash, "Hash field (the tag the bundle is stored under)")
      ->required()
      ->check(RecordField());
  record->add_option("--key", signKey, "Private key file (PEM)")->required();
  auto* verify = app.add_subcommand("verify", "Check a bundle against a version record as the host does");
  verify->add_option("BUNDLE", bundle, "Bundle file")->required();
  verify->add_option("--record", recordFile, "File holding the version record")->required();
  verify->add_option("--pub", publicKey, "Public key file (PEM)")->required();
  toolcli::Conventions(app, "starthost-bundle");
  // A returned status means the run ends here, as after --help, --version or a usage error; an
  // empty result means there is a command to carry out.
  if (auto status = toolcli::Parse(app, argc, argv)) return *status;

  // Engine messages go to stderr so that stdout holds only the result, such as a signature or
  // record line, and can be redirected to a file.
  engine::Log::AddSink([](engine::LogLevel level, std::string_view text) {
    std::cerr << engine::LogLevelName(level) << ": " << text << '\n';
  });
  try {
    if (*pack) Pack(dir, out);
    if (*list) List(bundle);
    if (*keygen) Keygen(privateKey, publicKey);
    if (*sign) Sign(bundle, *hash, signKey);
    if (*record) Record(bundle, folder, name, *hash, signKey);
    if (*verify) Verify(bundle, recordFile, publicKey);
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << '\n';
    return toolcli::kRunFailure;
  }
  return 0;
}
