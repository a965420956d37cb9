/*
 * Supplies the fixed texts that the command line prints for help and version requests. Each
 * function takes nothing, keeps no state and builds a new juce::String from a literal, so they can
 * be called in any order. Printing is left to the caller; info, for one, writes its text straight
 * to the console's output stream. Options, defaults and limits are typed into the texts by hand,
 * so a change to one of them in a command has to be repeated here.
 */
#include "Help.h"

namespace Vesk::Cli
{

// Lists the commands with a line each and leaves their options to the functions below, so a new
// command needs a line here and a text of its own.
juce::String programHelp()
{
    // A raw literal prints line breaks, spaces and quotes as typed. The text therefore starts
    // right after the opening bracket, to avoid a blank first line, and the following lines ignore
    // the code's indentation. The closing bracket stands on its own line, which gives the text its
    // final newline. A comment placed inside would be printed too.
    return R"(Usage: tolva COMMAND [OPTION]... [ARGUMENT]...
Make sample banks for the Tolva sampler module, and check them.

Commands:
  export    write a bank: eight samples and the bank's name, as the module reads them
  info      show what loading finds in audio files
  check     check a card or a bank folder as the module reads it
  card      list the banks on a card; move, swap, copy, delete or rename them

  --help      display this help and exit
  --version   output version information and exit

Run 'tolva COMMAND --help' for the options of a command.

Exit status: 0 on success, 1 when the work failed or check found a problem,
2 for a wrong command line or an audio file that could not be loaded.
)";
}

// The figures in this text can be worked through. With --batch and --number 5, three folders
// become banks 5, 6 and 7. With --slice 120:2 a cut falls every 2 * 60 / 120 = 1 second, and a
// file of 4.04 seconds then ends in a piece of 40 ms, which is under 50 ms and joins the fourth
// slice. The order of the edits is part of what the options mean: fades come after the reversal,
// so --fade-in shapes the start of what is heard, which was the end of the file.
juce::String exportHelp()
{
    // Quotes and brackets need no escape here, but a closing bracket directly followed by a double
    // quote would end the literal early. The last sentence has the two the other way round, which
    // does not.
    return R"(Usage: tolva export [OPTION]... FILE...
  or:  tolva export --from DIR [OPTION]...
  or:  tolva export --batch PARENT --out DIR [--number N]
  or:  tolva export --session FILE [--out DIR]
  or:  tolva export --slice onsets|N|BPM:BEATS [OPTION]... LOOP
Write a bank into DIR/Bank N: the FILEs fill channels 1 to 8 in order, each
converted to 44100 Hz 16-bit mono and normalised; a FILE of '-' leaves its
channel empty, as it was in an earlier export.

  --number N              the bank's number, 1 to 99 (default 1)
  --name NAME             the bank's name, at most 8 characters (default BankName)
  --out DIR               the folder to write the bank into (default: the current one)
  --sample-name CH=NAME   the name of channel CH's sample, at most 8 characters
                          (default: the file name up to its first '.')
  --from DIR              take the audio files of DIR, in name order
  --batch PARENT          write one bank from each folder in PARENT, in name
                          order, numbered from N upwards and named after the
                          folder (its first 8 characters)
  --resampler standard|high-quality
                          the module's standard resampling (default), or a
                          band-limited one that folds nothing back
  --mono first|mix|left|right
                          the channel written: the first one (default), the
                          mean of all channels, the left or the right one
  --dither none|tpdf      triangular dither before the 16-bit quantisation
                          (default none)

Edits, the same for every sample; the files are not changed:
  --trim-silence[=DB]     cut each sample from the last zero crossing before
                          it first reaches DB below its peak (default 50) to
                          the first one after it last does
  --fade-in MS            fade in over the first MS milliseconds (linear)
  --fade-out MS           fade out over the last MS milliseconds (linear)
  --gain DB               change the level by DB after normalising; a gain
                          that would pass full scale is limited, and said
  --reverse               play the sample backwards
Each sample is cut, reversed, resampled, normalised on the peak of what is
left, given its gain, then faded. A fade longer than the sample is limited
to its whole length.

Slicing one LOOP into the channels, 1 onwards; the file is not changed:
  --slice onsets          cut where each attack begins
  --slice N               cut into N parts of equal length, 2 to 8
  --slice BPM:BEATS       cut every BEATS beats (0.25 to 64) at BPM (1 to 999),
                          from the start of the file
  --sensitivity S         of onsets, 0 (the loudest attacks) to 1 (every rise);
                          default 0.5
  --min-gap MS            of onsets, the least time between two cuts (default 50)
  --slice-fade MS         fade each slice out over MS milliseconds, 0 to 20
                          (default 3); no slice fades in
  --slice-levels loop|each
                          normalise every slice on the loop's peak, so that
                          its accents stay (loop, default), or each on its own
Each slice ends where the next begins, the last at the end of the file;
what lies before the first cut is left out, and so are slices past channel 8
(said on stderr). Each slice is named after the loop with its number (break1,
break2...), within 8 characters. A last piece of N or BPM:BEATS shorter than
50 ms joins the slice before it. A loop with no onset found (silence and hiss
count as none) writes nothing (exit status 1). --gain, --sample-name 1=NAME
(the name that the slices are numbered after), the conversion options and
--save-session go with --slice.

Sessions (.tolva files, see man tolva):
  --session FILE          write the bank that the session FILE holds, with its
                          number, name, conversion, sample names and edits;
                          only --out and --save-session go with it
  --save-session FILE     once the bank is written, save a session of it in
                          FILE (not with --batch)

  --help                  display this help and exit

A file that cannot be loaded stops the export before anything is written; so
does a session's source that cannot be found ("Export fail. Missing sample N").
)";
}

// Covers the three ways runInfo can go: a list of files, a session, or the cuts of a loop.
// --trim-silence stands in the first form alone because the other two refuse it with a usage
// error. The option names have to match the table that runInfo parses with.
juce::String infoHelp()
{
    // The braces of the JSON example are printed as they stand; this is no format string.
    return R"(Usage: tolva info [--json] [--trim-silence[=DB]] FILE...
  or:  tolva info [--json] --session FILE
  or:  tolva info [--json] --slice onsets|N|BPM:BEATS [--sensitivity S] [--min-gap MS] LOOP
Show what loading finds in each FILE: its format, rate, channels and length,
its peak and the gain that normalises it, the sample name it gets and the
length of its export, or the reason it is refused.

  --json                print one JSON array, an object for each FILE
  --trim-silence[=DB]   show where export --trim-silence would cut the first
                        channel, in frames and seconds (DB below the peak,
                        default 50)
  --session FILE        show each slot of the session FILE: its name, its
                        source and where it was found, and its edits
  --slice METHOD        list every cut that export --slice finds in LOOP, in
                        frames at its own rate and in seconds, however many
                        channels there are for them; with --json as
                        {"cuts": [{"frame": F, "seconds": S}, ...]}
  --sensitivity S, --min-gap MS
                        as export takes them
  --help                display this help and exit

Exit status: 0 when every FILE loads (or every source of the session is
found), 1 when one is refused (or missing), or when --slice finds no cut.
)";
}

// Describes the card layout as well as the options, so the sample format and the 8-character limit
// have to agree with what exportHelp says. The entry for --fix lists its repairs and ends with a
// promise that nothing else is touched, so a new repair has to be added to that list.
juce::String checkHelp()
{
    return R"(Usage: tolva check [--fix] DIR
Check a card, or a bank folder on it, as the module reads it: bank folders
Bank 1 to Bank 99 each with an info.txt, channel folders 1 to 8 each with one
.wav file of 44100 Hz 16-bit mono PCM, names of at most 8 characters, and no
hidden files of macOS (._* and .DS_Store). Prints one line for each problem.

  --fix       remove the hidden files of macOS, finish exports and card
              changes that were cut off, and name a bank folder that
              differs from Bank N in case alone Bank N; nothing else is
              touched
  --help      display this help and exit

Exit status: 0 when the card is clean, 1 when a problem remains.
)";
}

// The usage lines show which options each form takes: --json goes with ls, --force with mv and cp,
// and --dry-run with each form but ls. A new option belongs both there and in the list of options.
juce::String cardHelp()
{
    // Nothing expands $XDG_DATA_HOME here: the user sees the variable's name, with the default
    // folder beside it.
    return R"(Usage: tolva card ls CARD [--json]
  or:  tolva card mv CARD FROM TO [--force] [--dry-run]
  or:  tolva card swap CARD A B [--dry-run]
  or:  tolva card cp CARD FROM TO [--force] [--dry-run]
  or:  tolva card rm CARD N [--dry-run]
  or:  tolva card name CARD N NAME [--dry-run]
List the banks on CARD (a card's top folder, or any folder of bank folders)
as the module finds them, or change them, each change whole or not at all.

  ls      one line per bank: number, name, samples, their length and size;
          then the free space and the problems that check finds
  mv      move bank FROM to the number TO
  swap    give banks A and B each other's number
  cp      copy bank FROM to the number TO
  rm      delete bank N
  name    name bank N NAME (its info.txt), at most 8 characters

  --json      print the listing as one JSON object
  --dry-run   print what the change would add, replace, remove and rename,
              and change nothing
  --force     let mv and cp replace a bank at TO
  --help      display this help and exit

Moves, swaps and names are renames on the card, as quick for any size of
bank. A bank that a change deletes or replaces is first kept in
$XDG_DATA_HOME/vesk-tolva-bank-maker/backups (~/.local/share/... by default),
checked against the card; backups past 1 GiB go, the oldest first. A change
cut off midway is finished by the next change, the next listing or
check --fix. Bank folders that are symbolic links are never changed.

Exit status: 0 on success, 1 when the change cannot be made (a bank that is
not there, a bank in the way without --force, a full or read-only card),
2 for a wrong command line or a number that is not 1 to 99.
)";
}

juce::String versionText()
{
    // Ordinary literals, because macros are not expanded inside a raw one; each line so needs its
    // own newline escape. With no operator between them the pieces are joined at compile time,
    // which requires both macros to expand to string literals. A name of Abc and a version of
    // 1.2.3 would give "tolva (Abc) 1.2.3".
    return "tolva (" JUCE_APPLICATION_NAME_STRING ") " JUCE_APPLICATION_VERSION_STRING "\n"
           "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

} // namespace Vesk::Cli
