// What a start says of each entry that an operation ended in its middle (a
// crash, a kill) left, and what it does with it: one text for each entry,
// true of what the entry holds then. An entry that holds what another entry
// holds, or nothing of the command's, goes, and the line says so; a new file
// that may hold what is found nowhere else stays and is named at every start
// by what it holds (preferences as preferences, the backup of the grid as
// that, never as a file to open in the Puzzle File Explorer). The records
// name the entries of the home folder relative to it: moved or renamed, the
// home folder's start deals with its own entries; a copy of it deals with
// the copies, which are not the entries the operation made, and never with
// the entries of the folder it was copied from.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/op_records.h"
#include "platform/paths.h"
#include "tests/support/killed_run.h"
#include "tests/support/trash_sandbox.h"

namespace {

namespace fs = std::filesystem;

class StartNotices : public TrashSandboxTest {
 protected:
  std::string home() const { return p("home"); }
  std::string h(const std::string& rel) const { return home() + "/" + rel; }
  std::string records() const { return h("_operations"); }

  // The entries left in the home folder (its records folder aside).
  Tree left() const {
    Tree t = tree(home());
    for (auto it = t.begin(); it != t.end();) it = it->first.rfind("_operations", 0) == 0 ? t.erase(it) : std::next(it);
    return t;
  }

  // Runs op in a child process whose run then ends as a kill ends it: the
  // record of the operation in progress stays (op keeps its objects).
  void ended(const std::function<void()>& op) const {
    ASSERT_EQ(run_ended_before_call(-1, [&] {
      platform::set_operation_records(records());
      op();
    }), RunEnd::finished);
  }
  // A rewrite of x into bytes through a replacement that the run's end
  // leaves before it is said to be whole (its only copy from only_from on,
  // when only_from >= 0); the scratch file's name in scratch.
  void rewrite_ended(const std::string& x, const std::string& bytes, long only_from,
                     platform::NewBytes what = platform::NewBytes::puzzle_file,
                     const char* temp_name = "___temp.tmp") const {
    ended([&] {
      platform::inject_scratch_tails({"record", "aaaaaa"});  // (the record takes the first)
      auto* out = new platform::ReplacementFile;  // (left to the run's end)
      if (!out->open(x, temp_name)) ::_exit(1);
      if (what != platform::NewBytes::puzzle_file) out->holds(what);
      if (only_from >= 0) out->holds_only_copy(only_from);
      if (!out->write(bytes.data(), bytes.size())) ::_exit(1);
    });
  }
  // The same, said to be whole, the run ended just before the rename.
  void rewrite_whole_ended(const std::string& x, const std::string& bytes, bool only, platform::NewBytes what) const {
    ASSERT_EQ(run_ended_before_call(0, [&] {
      platform::set_operation_records(records());
      platform::inject_scratch_tails({"record", "aaaaaa"});  // (the record takes the first)
      platform::ReplacementFile out;
      if (!out.open(x, "___temp.tmp")) ::_exit(1);
      if (what != platform::NewBytes::puzzle_file) out.holds(what);
      if (only) out.holds_only_copy();
      if (!out.write(bytes.data(), bytes.size()) || !out.commit()) ::_exit(1);
    }), RunEnd::ended);
  }
  // An operation (what, from source to target) that ended once it had made
  // an entry of that kind at path (of: the image it belongs to), holding
  // bytes.
  void made_ended(const char* what, const std::string& source, const std::string& target, platform::LeftEntry kind,
                  const std::string& path, const std::string& bytes, const std::string& of = std::string()) const {
    ended([&] {
      new platform::OperationRecord(what, source, target);
      platform::note_planned(kind, path, of);
      write(path, bytes);
      platform::note_entry(kind, path, of);
    });
  }
  std::string start() const {
    std::string said;
    for (const std::string& line : platform::interrupted_operations(records())) said += line;
    return said;
  }
};

// Each case: the home folder as the operation began, the operation that a
// run's end stopped, what stood in the home folder meanwhile, then what the
// next start says (one line) and leaves; kept: the start after it says the
// same again, else nothing.
TEST_F(StartNotices, EachEntryIsSaidOnceAndTrueOfWhatItHolds) {
  const std::string dfs = h("vorel.dfs"), sud = h("f.sud"), bak = h("puzzle.bak");
  const std::string scratch_of_dfs = h("vorel.dfs.aaaaaa.tmp");
  const std::string scratch = h("___temp.aaaaaa.tmp");
  const std::string rewrite_of = "An earlier run ended during a rewrite of ";
  const std::string removed = " Removed, as the program's own and holding nothing that is not elsewhere: ";
  struct Case {
    const char* what;
    std::function<void()> make;     // the home folder before the operation
    std::function<void()> op;       // the operation, ended
    std::function<void()> then;     // what changed before the next start
    std::function<std::string()> said;
    bool kept;
    Tree after;  // what the home folder holds after the start
  };
  const auto none = [] {};
  std::vector<Case> cases = {
      {"preferences written, not yet said whole, holding what the preference file holds",
       [&] { write(dfs, "preferences A"); },
       [&] { rewrite_ended(dfs, "preferences A", 0, platform::NewBytes::preferences, "vorel.dfs.tmp"); },
       none,
       [&] {
         return rewrite_of + dfs + "." + removed + scratch_of_dfs + " (a new " + dfs +
                " that may be unfinished, not put in its place, holding what " + dfs + " holds now, byte for byte).\n";
       },
       false, Tree{{"vorel.dfs", "preferences A"}}},
      {"preferences written, not yet said whole, holding other preferences",
       [&] { write(dfs, "preferences A"); },
       [&] { rewrite_ended(dfs, "preferences B", 0, platform::NewBytes::preferences, "vorel.dfs.tmp"); },
       none,
       [&] {
         return rewrite_of + dfs + ". What stands of it: " + scratch_of_dfs + " (a new " + dfs +
                " that may be unfinished, not put in its place; it holds the preferences the run saved as it ended, "
                "found nowhere else, or a part of them, and " + dfs +
                " holds what it held before; they are preferences, not a puzzle file: to use them, rename it to " +
                dfs + " while the program is not running). Named again at every start while " + scratch_of_dfs +
                " stands.\n";
       },
       true, Tree{{"vorel.dfs", "preferences A"}, {"vorel.dfs.aaaaaa.tmp", "preferences B"}}},
      {"preferences cut short, a first part of what the preference file holds",
       [&] { write(dfs, "preferences A"); },
       [&] { rewrite_ended(dfs, "prefer", 0, platform::NewBytes::preferences, "vorel.dfs.tmp"); },
       none,
       [&] {
         return rewrite_of + dfs + "." + removed + scratch_of_dfs + " (an unfinished new " + dfs +
                ", not put in its place, holding the first 6 bytes of what " + dfs + " holds now, byte for byte).\n";
       },
       false, Tree{{"vorel.dfs", "preferences A"}}},
      {"an insert ended with its header and the records before the new one",
       [&] { write(sud, "H1r0r1"); },
       [&] { rewrite_ended(sud, "H2r0", 4); },
       none,
       [&] {
         return rewrite_of + sud + "." + removed + scratch + " (an unfinished new " + sud +
                ", not put in its place, holding none of what the command saved, so the command that wrote it "
                "changed nothing: " +
                sud + " holds what it held before).\n";
       },
       false, Tree{{"f.sud", "H1r0r1"}}},
      {"an insert ended within the new record",
       [&] { write(sud, "H1r0r1"); },
       [&] { rewrite_ended(sud, "H2r0N", 4); },
       none,
       [&] {
         return rewrite_of + sud + ". What stands of it: " + scratch + " (a new " + sud +
                " that may be unfinished, not put in its place; it holds what the command saved, found nowhere else, "
                "or a part of it, and " +
                sud +
                " holds what it held before; to open it in the Puzzle File Explorer, rename it to a name ending in "
                ".sud). Named again at every start while " +
                scratch + " stands.\n";
       },
       true, Tree{{"f.sud", "H1r0r1"}, {"___temp.aaaaaa.tmp", "H2r0N"}}},
      {"a rewrite ended as it had made its scratch file",
       [&] { write(sud, "H1r0r1"); },
       [&] { rewrite_ended(sud, "", 4); },
       none,
       [&] {
         return rewrite_of + sud + "." + removed + scratch +
                " (an empty scratch file it had just made, holding nothing, so the command that wrote it changed "
                "nothing: " +
                sud + " holds what it held before).\n";
       },
       false, Tree{{"f.sud", "H1r0r1"}}},
      {"a backup of the grid written whole, the backup written since",
       [&] { write(bak, "grid A"); },
       [&] { rewrite_whole_ended(bak, "grid B", true, platform::NewBytes::grid_backup); },
       [&] { write(bak, "grid C"); },
       [&] {
         return rewrite_of + bak + ". What stands of it: " + scratch + " (the new " + bak +
                ", written whole but not put in its place; it holds the grid the Puzzle File Explorer backed up as it "
                "opened, found nowhere else, and " +
                bak + " has been written since; it is a backup of the grid, not a puzzle file). Named again at every "
                "start while " + scratch + " stands.\n";
       },
       true, Tree{{"puzzle.bak", "grid C"}, {"___temp.aaaaaa.tmp", "grid B"}}},
      {"a rewrite written whole, its file as the rewrite read it",
       [&] { write(sud, "H1r0r1"); },
       [&] { rewrite_whole_ended(sud, "H0r1", false, platform::NewBytes::puzzle_file); },
       none,
       [&] {
         return rewrite_of + sud + ". Put in its place, as the command that wrote it meant: " + scratch +
                " (the new " + sud + ", written whole; " + sud +
                " still held what it held as the rewrite read it, and holds the new file now).\n";
       },
       false, Tree{{"f.sud", "H0r1"}}},
      {"a rewrite's scratch name holding a copy of its scratch file",
       [&] { write(sud, "H1r0r1"); },
       [&] { rewrite_ended(sud, "H2r0N", 4); },
       [&] {
         // Another file of the same bytes: not the one the rewrite made.
         write(h("copy"), "H2r0N");
         fs::rename(h("copy"), scratch);
       },
       [&] {
         return rewrite_of + sud + ". What stands of it: " + scratch + " (left as it is: another entry than the new " +
                sud +
                " the run was writing there, as in a copy of the home folder; it may hold what the command saved, "
                "found nowhere else, or a part of it; to open it in the Puzzle File Explorer, rename it to a name "
                "ending in .sud). Named again at every start while " +
                scratch + " stands.\n";
       },
       true, Tree{{"f.sud", "H1r0r1"}, {"___temp.aaaaaa.tmp", "H2r0N"}}},
      {"New File where rename takes no flags and no hard link is made, ended once an empty entry took the name",
       [] {},
       [&] {
         ended([&] {
           new platform::OperationRecord("new", std::string(), sud);
           std::string made;
           const int fd = platform::create_noted_file(home(), ".vorel-", ".tmp", platform::LeftEntry::scratch, made);
           if (fd < 0 || !platform::write_all(fd, "H0", 2)) ::_exit(1);
           ::close(fd);
           platform::note_whole(made);
           // The empty entry that takes the name before the plain rename.
           platform::note_planned(platform::LeftEntry::reserved, sud);
           ::close(::open(sud.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600));
           platform::note_entry(platform::LeftEntry::reserved, sud);
         });
       },
       none,
       [&] {
         std::string made;
         for (const auto& e : fs::directory_iterator(home()))
           if (e.path().filename().string().rfind(".vorel-", 0) == 0) made = e.path().string();
         return "An earlier run ended during the making of the new puzzle file " + sud +
                ". Put in its place, as the command that wrote it meant: " + made +
                " (the new file, written whole: it stands at " + sud + " now)." + removed + sud +
                " (an empty entry it had made to take the name for it, holding nothing).\n";
       },
       false, Tree{{"f.sud", "H0"}}},
      {"a copy ended as it had made its copy's entry",
       [&] { write(h("a.sud"), "puzzles of a"); },
       [&] { made_ended("copy", h("a.sud"), h("b.sud"), platform::LeftEntry::part_copy, h(".b.sud.part-aaaaaa"), ""); },
       none,
       [&] {
         return "An earlier run ended during a copy of " + h("a.sud") + " to " + h("b.sud") +
                ". What stands of it: " + h("a.sud") + " (its source, whole, at its name)." + removed +
                h(".b.sud.part-aaaaaa") + " (an empty entry it had made for a copy of " + h("a.sud") +
                ", holding nothing).\n";
       },
       false, Tree{{"a.sud", "puzzles of a"}}},
      {"an image save ended with the earlier image kept, its name written since by another program",
       [&] { write(h("i.png"), "earlier image"); },
       [&] {
         made_ended("image", h("i.png"), "", platform::LeftEntry::kept_image, h(".vorel-kept-aaaaaa.png"),
                    "earlier image", h("i.png"));
       },
       [&] { write(h("i.png"), "another program's image"); },
       [&] {
         const std::string kept = h(".vorel-kept-aaaaaa.png");
         return "An earlier run ended during the save of the image " + h("i.png") + ". What stands of it: " + kept +
                " (the earlier " + h("i.png") + ", kept until the new one was in: its only copy now, as " +
                h("i.png") + " holds another file since); " + h("i.png") +
                " (the image: another file than the earlier one or the new one). Named again at every start while " +
                kept + " stands.\n";
       },
       true, Tree{{"i.png", "another program's image"}, {".vorel-kept-aaaaaa.png", "earlier image"}}},
      {"an image save ended with its new image written, not at its name",
       [&] { write(h("i.png"), "earlier image"); },
       [&] {
         made_ended("image", h("i.png"), "", platform::LeftEntry::new_image, h(".vorel-new-aaaaaa.png"), "new image",
                    h("i.png"));
       },
       none,
       [&] {
         return "An earlier run ended during the save of the image " + h("i.png") + ". What stands of it: " +
                h("i.png") +
                " (the image: the earlier one). Removed, as the program's own, made anew when the command is done "
                "again: " +
                h(".vorel-new-aaaaaa.png") + " (a new image for " + h("i.png") + ", not put in place).\n";
       },
       false, Tree{{"i.png", "earlier image"}}},
      {"an image save ended with the earlier image kept as a copy",
       [&] { write(h("i.png"), "earlier image"); },
       [&] {
         made_ended("image", h("i.png"), "", platform::LeftEntry::kept_image, h(".vorel-kept-aaaaaa.png"), "earlier",
                    h("i.png"));
       },
       none,
       [&] {
         return "An earlier run ended during the save of the image " + h("i.png") + ". What stands of it: " +
                h("i.png") + " (the image: the earlier one)." + removed + h(".vorel-kept-aaaaaa.png") +
                " (a copy it was making of the earlier " + h("i.png") + ", not yet whole, which stands at its name).\n";
       },
       false, Tree{{"i.png", "earlier image"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(home());
    fs::create_directories(home());
    c.make();
    c.op();
    c.then();
    const std::string expected = c.said();
    EXPECT_EQ(start(), expected);
    EXPECT_EQ(left(), c.after);
    EXPECT_EQ(start(), c.kept ? expected : std::string());
    EXPECT_EQ(fs::is_empty(records()), !c.kept);
  }
}

// A rewrite of a puzzle file in the home folder ended with its new file
// whole, the puzzle it saved found nowhere else. The home folder is copied
// (cp -a) and then moved before the next start. The copy's start names the
// copy of the new file, which is not the file the rewrite made, at every
// start, and leaves the folder it was copied from alone; the moved home
// folder's start puts its new file in, as the command meant. A record of an
// earlier version names whole paths: one whose folder stands nowhere now is
// kept and said, never dropped without a word.
TEST_F(StartNotices, ARecordNamesTheEntriesOfTheHomeFolderWhereverItIsMovedOrCopied) {
  fs::create_directories(home());
  write(h("f.sud"), "H1r0");
  rewrite_whole_ended(h("f.sud"), "H2r0N", true, platform::NewBytes::puzzle_file);
  const std::string copy = p("copy"), moved = p("moved");
  ASSERT_EQ(std::system(("cp -a " + home() + " " + copy).c_str()), 0);
  const Tree as_left = tree(home());

  std::string said;
  for (const std::string& line : platform::interrupted_operations(copy + "/_operations")) said += line;
  const std::string scratch_copy = copy + "/___temp.aaaaaa.tmp";
  const std::string copy_said = "An earlier run ended during a rewrite of " + copy + "/f.sud. What stands of it: " +
                                scratch_copy + " (left as it is: another entry than the new " + copy +
                                "/f.sud the run was writing there, as in a copy of the home folder; as far as it is a "
                                "copy of that file, it holds what the command saved, found nowhere else, written "
                                "whole; to open it in the Puzzle File Explorer, rename it to a name ending in .sud). "
                                "Named again at every start while " +
                                scratch_copy + " stands.\n";
  EXPECT_EQ(said, copy_said);
  EXPECT_EQ(tree(home()), as_left);
  EXPECT_EQ(read(copy + "/f.sud"), "H1r0");
  EXPECT_EQ(read(scratch_copy), "H2r0N");
  said.clear();
  for (const std::string& line : platform::interrupted_operations(copy + "/_operations")) said += line;
  EXPECT_EQ(said, copy_said);

  fs::rename(home(), moved);
  said.clear();
  for (const std::string& line : platform::interrupted_operations(moved + "/_operations")) said += line;
  EXPECT_EQ(said, "An earlier run ended during a rewrite of " + moved +
                      "/f.sud. Put in its place, as the command that wrote it meant: " + moved +
                      "/___temp.aaaaaa.tmp (the new " + moved + "/f.sud, written whole; " + moved +
                      "/f.sud still held what it held as the rewrite read it, and holds the new file now).\n");
  EXPECT_EQ(tree(moved), (Tree{{"_operations", "<dir>"}, {"f.sud", "H2r0N"}}));

  // A record of the second form (whole paths), written before the home
  // folder was moved from where it names.
  const std::string record = moved + "/_operations/op-older.rec";
  write(record, "vorel operation 2\nrun 1 1 boot elsewhere\nwhat rewrite\nsource " + home() +
                    "/g.sud 1:1\nscratch " + home() + "/___temp.bbbbbb.tmp 1:2\nwhole " + home() +
                    "/___temp.bbbbbb.tmp\nonly\n");
  const std::string older_said = "An earlier run ended during a rewrite of " + home() +
                                 "/g.sud. Its new file may hold what the command saved, found nowhere else, but " +
                                 home() + ", the folder its record names for it, stands nowhere now: the record " +
                                 record + " is kept, and this is said at every start until it is removed.\n";
  for (int start = 0; start < 2; start++) {
    said.clear();
    for (const std::string& line : platform::interrupted_operations(moved + "/_operations")) said += line;
    EXPECT_EQ(said, older_said);
  }
  EXPECT_TRUE(fs::exists(record));
}

}  // namespace
