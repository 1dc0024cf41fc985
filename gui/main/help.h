// The main window's help: the context-help mode, in which the next click on
// a control shows the help text registered for it, and the help book, our own
// HTML pages packed into one zip file in the home folder and shown by the
// library's HTML help viewer. The book is loaded at the first help command and
// kept; the viewer's window lives no longer than the main frame.
#pragma once

class wxHtmlHelpController;

// The book's file in the home folder.
inline constexpr char HELP_BOOK_FILE[] = "shelp.htb";
// The topics of the help commands.
inline constexpr char HELP_TOPIC_GETTING_STARTED[] = "contents.htm#gettingstart";
inline constexpr char HELP_TOPIC_VOREL[] = "contents.htm#vorel";
inline constexpr char HELP_TOPIC_TUTORIALS[] = "contents.htm#Tutorial";
inline constexpr char HELP_TOPIC_SUDOKU[] = "contents.htm#sudoku";
// The log line of a book that cannot be loaded ("%s": its path).
inline constexpr char kHelpBookFailure[] = "Can't load the help book %s\n";
// The keyword question of id 8.
inline constexpr char kHelpSearchMessage[] = "Search for?";
inline constexpr char kHelpSearchCaption[] = "Search help for keyword";

// 1 once the first help command has tried to load the book.
extern int g_help_loaded;

// The viewer with the book, or null (before the first help command, or when
// the book could not be loaded).
wxHtmlHelpController* help_controller();
// The close path: the viewer goes, with its window, before the main frame.
void close_help();
