// kmd: the command-line front end. It parses arguments and prints; every operation is the engine's.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/output.h"
#include "platform/program_args.h"
#include "quarvel_version.h"
#include "shell/env.h"

namespace {

using namespace quarvel::kmd;

// --sign and its companions, on a subcommand that writes a diff.
void AddSignOptions(CLI::App* app, SignArgs* sign) {
  // CLI11 writes into SignArgs only the options that were given, so the defaults from the SignArgs
  // declaration stay in place for the rest.
  app->add_option("--sign", sign->key, "sign the diff with this minisign secret key");
  app->add_option("--publisher", sign->publisher, "the publisher's name in the signature (default: the key file's name)");
  app->add_option("--channel", sign->channel, "the signature's channel (default main)");
  app->add_option("--sequence", sign->sequence, "the signature's sequence number (default: the time in seconds)");
  app->add_option("--password-file", sign->passwordFile, "read the key's password from this file's first line");
}

// Every subcommand and its arguments struct is set up before one parse; afterwards the "given"
// flags are derived from option counts, and the first subcommand found parsed is run.
int Run(int argc, char** argv) {
  CLI::App app{"kmd: carries changes between Velmora menu directories through diff files (.kmd)"};
  // require_subcommand(1) demands exactly one subcommand, so the dispatch chain at the end reaches
  // exactly one Run function.
  app.require_subcommand(1);
  // The version text is joined at compile time from the string literal "kmd " and the
  // QUARVEL_VERSION macro.
  app.set_version_flag("--version", "kmd " QUARVEL_VERSION);

  AnalyseArgs analyse;
  CLI::App* a = app.add_subcommand("analyse", "compare an old copy of a menu directory with the current one");
  a->add_option("OLD_DIR", analyse.oldDir, "the old copy")->required();
  a->add_option("MENU_DIR", analyse.menuDir, "the current menu directory")->required();
  a->add_option("--ext", analyse.extensions, "other files' extensions, such as KKK,CSV (default *: all)");
  a->add_option("-o", analyse.output, "write the changes found into this diff file");
  a->add_option("--comment", analyse.comment, "the diff's description (at most 47 bytes are kept)");
  a->add_flag("--content", analyse.content, "judge files by their bytes, not their stamps");
  a->add_flag("--plain", analyse.plain, "write the diff without its seal (digests and bases), as older writers did");
  AddSignOptions(a, &analyse.sign);

  CreateArgs create;
  CLI::App* c = app.add_subcommand("create", "write a diff file from items picked by hand");
  c->add_option("MENU_DIR", create.menuDir, "the menu directory")->required();
  c->add_option("-o", create.output, "the diff file to write")->required();
  c->add_option("--comment", create.comment, "the diff's description");
  c->add_option("ITEM", create.items,
                "menu:NAME.SST, lib:NAME.SSD, doc:NAME.SSD/DOCUMENT, common:NAME.SSV or file:NAME")
      ->required();
  c->add_flag("--plain", create.plain, "write the diff without its seal (digests), as older writers did");
  AddSignOptions(c, &create.sign);

  ShowArgs show;
  CLI::App* s = app.add_subcommand("show", "print a diff file's description and directory");
  s->add_option("FILE", show.file, "the diff file")->required();
  s->add_flag("--json", show.json, "print one JSON object");

  ImportArgs import;
  CLI::App* i = app.add_subcommand("import", "import a diff file into a menu directory, all or nothing");
  i->add_option("FILE", import.file, "the diff file")->required();
  i->add_option("MENU_DIR", import.menuDir, "the menu directory to update")->required();
  i->add_option("--exclude", import.exclude, "0-based directory indexes to leave out, such as 0,3");
  i->add_flag("--dry-run", import.dryRun, "check the diff and tell what would change; change nothing");
  i->add_flag("--force", import.force, "import over items changed in MENU_DIR since the diff was made");
  i->add_flag("--json", import.json, "with --dry-run: print one JSON object");
  i->add_option("--undo", import.undo,
                "before the commit, write to this new file (outside MENU_DIR) the diff that reverses the import");
  i->add_flag("--require-signature", import.requireSignature,
              "import only a diff signed by a key trusted here (also when the settings require it)");

  ListArgs list;
  CLI::App* l = app.add_subcommand("list", "list a menu directory as the creation dialog's tabs do");
  l->add_option("MENU_DIR", list.menuDir, "the menu directory")->required();
  l->add_option("KIND", list.kind, "menus (default), libs, commons, docs LIB.SSD or files MASK");
  l->add_option("ARG", list.argument, "the library for docs, the mask for files");

  std::string recover_dir;
  CLI::App* r = app.add_subcommand("recover", "finish an import that was interrupted in a menu directory");
  r->add_option("MENU_DIR", recover_dir, "the menu directory")->required();

  HistoryArgs history;
  CLI::App* h = app.add_subcommand("history", "list the imports and recoveries done in a menu directory, newest first");
  h->add_option("MENU_DIR", history.menuDir, "the menu directory")->required();
  h->add_flag("--json", history.json, "print one JSON array with every field of each record");
  // -n accepts 1 to 2^30; when it is absent, history.newest keeps its default of 0, which means
  // all records.
  h->add_option("-n", history.newest, "only the newest N records")->check(CLI::Range(1, 1 << 30));

  VerifyArgs verify;
  CLI::App* v = app.add_subcommand("verify", "check a diff file's whole structure and, when sealed, its bytes and signature");
  v->add_option("FILE", verify.file, "the diff file")->required();
  v->add_flag("--json", verify.json, "print one JSON object");

  KeyArgs key;
  CLI::App* k = app.add_subcommand("key", "make a signing key, trust a publisher's key here, list the trusted keys");
  // key in turn needs exactly one of generate, trust or list; all three share the one KeyArgs, and
  // only the fields of the chosen subcommand are filled.
  k->require_subcommand(1);
  CLI::App* kg = k->add_subcommand("generate", "make NAME.pub and NAME.key in minisign's formats");
  kg->add_option("NAME", key.name, "the files' name, without extension")->required();
  kg->add_flag("--no-password", key.noPassword, "leave the secret key unencrypted");
  kg->add_option("--password-file", key.passwordFile, "read the password from this file's first line");
  CLI::App* kt = k->add_subcommand("trust", "trust diffs signed by this public key (NAME.pub, or minisign's)");
  kt->add_option("PUBLIC_KEY", key.file, "the public key file")->required();
  kt->add_option("--name", key.trustName, "the name the key is known by here");
  kt->add_flag("--machine", key.machine, "in the machine's trusted keys instead of the user's");
  CLI::App* kl = k->add_subcommand("list", "list the keys trusted here (remove a key's line to revoke it)");
  kl->add_flag("--json", key.json, "print one JSON object");

  SignatureArgs signature;
  CLI::App* g = app.add_subcommand("signature", "write a signed diff's signature for minisign -V");
  g->add_option("FILE", signature.file, "the signed diff file")->required();
  g->add_option("-o", signature.output, "the message file to write; its signature goes to OUTPUT.minisig")->required();

  // Help and version requests are not errors: app.exit prints the text and returns its own exit
  // code. Any other parse error becomes a usage failure with a pointer to --help.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    return Fail(kExitUsage, std::string(e.what()) + " (see kmd --help)");
  }
  // The count is what tells "-o given but empty" apart from "-o absent", because both leave the
  // string empty.
  analyse.outputGiven = a->count("-o") > 0;
  import.undoGiven = i->count("--undo") > 0;
  // optionsGiven is true when any companion of --sign was given (the counts are summed); --sign
  // itself is not counted.
  for (const auto& [app_, sign] : {std::make_pair(a, &analyse.sign), std::make_pair(c, &create.sign)}) {
    sign->optionsGiven = app_->count("--publisher") + app_->count("--channel") + app_->count("--sequence") +
                             app_->count("--password-file") > 0;
  }
  // Because exactly one subcommand is required, falling through every test to RunVerify means that
  // verify was the one parsed.
  if (a->parsed()) return RunAnalyse(analyse);
  if (c->parsed()) return RunCreate(create);
  if (s->parsed()) return RunShow(show);
  if (i->parsed()) return RunImport(import);
  if (l->parsed()) return RunList(list);
  if (r->parsed()) return RunRecover(recover_dir);
  if (h->parsed()) return RunHistory(history);
  if (k->parsed()) {
    // Neither generate nor trust parsed means list, since key requires exactly one of the three.
    key.action = kg->parsed() ? "generate" : kt->parsed() ? "trust" : "list";
    return RunKey(key);
  }
  if (g->parsed()) return RunSignature(signature);
  return RunVerify(verify);
}

}  // namespace

int main(int argc, char** argv) {
  // The console is switched to UTF-8 before anything can be printed, including CLI11's help and
  // parse errors.
  quarvel::UseUtf8Console();
  // `args` owns the converted strings and lives until main returns, so the pointers taken from it
  // stay valid through Run.
  const std::vector<std::string> args = quarvel::Utf8Arguments(argc, argv);
  std::vector<const char*> pointers;
  for (const std::string& a : args) pointers.push_back(a.c_str());
  // A null pointer ends the array, as argv[argc] does; the count passed on excludes it.
  pointers.push_back(nullptr);
  quarvel::StoreArguments(static_cast<int>(args.size()), pointers.data());
  // The same UTF-8 array that was stored is parsed; the cast only supplies the char** type that
  // Run takes.
  return Run(static_cast<int>(args.size()), const_cast<char**>(pointers.data()));
}
