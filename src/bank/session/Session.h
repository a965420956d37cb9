#pragma once

#include "bank/sample/Bank.h"
#include "bank/sample/NameSource.h"

#include <optional>

namespace Vesk
{

/** A session file (".tolva"): a bank as the user arranged it, kept as JSON
    that people and other tools can read. It names each slot's source file
    instead of holding its audio, so the sources must still be found when it
    is opened (see locateSources in MovedSources.h). README's "Session
    files" describes the format. */
namespace SessionFormat
{
    inline const juce::String formatName { "tolva-session" };
    inline const juce::String fileExtension { ".tolva" };

    /** The newest version this program reads and the one it writes. */
    constexpr int version = 1;

    /** A session names eight files: anything near this size is no session,
        and reading it whole must not cost the program its memory. */
    constexpr juce::int64 maxFileBytes = 16 * 1024 * 1024;

    /** JUCE's JSON parser recurses once per level, so a file of brackets
        alone could overflow the stack; a session needs four levels. */
    constexpr int maxNesting = 64;
}

/** How a session records a slot's source file. */
struct SessionSource
{
    juce::String path;                  ///< relative to the session file's folder, "/" between names
    juce::String absolute;              ///< where the source was when the session was saved
    std::optional<juce::int64> size;    ///< in bytes
    juce::String fingerprint;           ///< see fingerprintOf; empty when none was recorded

    /** The file's name, from its path or, without one, its absolute path. */
    juce::String fileName() const;

    bool operator== (const SessionSource&) const;
    bool operator!= (const SessionSource& other) const     { return ! operator== (other); }
};

/** Where locateSources found a slot's source. */
enum class SourceLocation
{
    notLooked,      ///< not looked for, or the slot has no source
    atPath,         ///< at its path, relative to the session file
    atAbsolute,     ///< at its absolute path
    elsewhere,      ///< found by the search under the session's folder or its parent: it moved
    missing         ///< found nowhere
};

/** One channel of a session. */
struct SessionSlot
{
    /** The source as recorded; none for an empty slot. */
    std::optional<SessionSource> source;

    juce::String name;
    NameSource nameFrom = NameSource::standard;
    SampleEdits edits;

    /** Where the source is now: set by locateSources when it is found, or by
        sessionOf. Writing records this file (its paths, size and
        fingerprint as they are then) in place of source. */
    juce::File file;

    SourceLocation location = SourceLocation::notLooked;

    /** The slot's entry as the file held it, unknown keys included. A slot
        whose source is missing is written back exactly as it was read, so
        that saving again loses nothing of a source that may come back. */
    juce::var entryAsRead;

    /** Compares what a session file keeps: not where the source was looked for. */
    bool operator== (const SessionSlot&) const;
    bool operator!= (const SessionSlot& other) const   { return ! operator== (other); }
};

/** A bank as a session file keeps it: no audio, only where it comes from. */
struct Session
{
    /** The session of a bank as the window starts. */
    Session();

    SessionSlot& channel (int number)               { return slots[(size_t) number - 1]; }
    const SessionSlot& channel (int number) const   { return slots[(size_t) number - 1]; }

    /** As in Bank: the text, which may name no bank yet. */
    juce::String numberText;
    juce::String name;
    ConversionOptions conversion;
    std::array<SessionSlot, ModuleFormat::numChannels> slots;

    bool operator== (const Session&) const;
    bool operator!= (const Session& other) const   { return ! operator== (other); }
};

/** Either a session or why there is none. */
struct SessionReadResult
{
    std::optional<Session> session;

    /** Why the file was refused, in plain words, e.g. "damaged JSON (line 3:
        Unexpected character)" or "of session version 2; this tolva reads
        version 1 and older". */
    juce::String failure;

    bool wasOk() const noexcept     { return session.has_value(); }
};

/** Reads a session file. Refuses, with the reason and never by throwing, a
    file that cannot be read, is larger than SessionFormat::maxFileBytes,
    is not UTF-8, is nested deeper than SessionFormat::maxNesting, is not
    JSON, names another format or a newer version, or holds a known key
    whose value is unusable (a channel outside 1 to 8 or given twice, a
    conversion choice or name source this version does not know, a number
    where a text belongs...). Keys it does not know are ignored. Reads only;
    the sources are not looked for. */
SessionReadResult readSession (const juce::File& sessionFile);

/** The same from text, as if read from sessionFile. */
SessionReadResult parseSession (const juce::String& text);

/** The session as the text of a file at sessionFile: source paths are made
    relative to its folder. */
juce::String sessionText (const Session&, const juce::File& sessionFile);

/** Writes the session file whole or not at all: a failed write, or a power
    cut, leaves the file that was there. The new file is handed to the device
    before it takes the old one's place. A folder that does not exist yet is
    made. On failure, the reason: "its folder cannot be written in", "disk
    full" or "could not be written". */
juce::Result writeSession (const Session&, const juce::File& sessionFile);

/** What identifies a source's content, cheaply even for a file of gigabytes:
    "fnv1a64:" and 16 hex digits, the 64-bit FNV-1a hash of the size (8
    bytes, little-endian) followed by three blocks of 64 KiB at the start,
    the middle and the end (the whole file when it is shorter than the
    three). It tells files apart; it does not guard against a file made to
    match. None when the file cannot be read. */
std::optional<juce::String> fingerprintOf (const juce::File&);

/** The edits as a session file holds them: "start", "end" (null for the
    sample's end), "fade_in_ms", "fade_out_ms", "gain_db", "reverse",
    "normalise_on" ("cut" or "source"; a file without it normalises on the cut). */
juce::var editsAsJson (const SampleEdits&);

/** The conversion choices as a session file holds them: {"resampler", "mono", "dither"}. */
juce::var conversionAsJson (const ConversionOptions&);

/** The session of a bank: each loaded slot's source file, its name with
    where that came from, and its edits. */
Session sessionOf (const Bank&, const ConversionOptions&,
                   const std::array<NameSource, ModuleFormat::numChannels>& nameSources);

/** The bank a session holds, with the sample loaded for each channel (null
    for an empty slot or one whose source is missing). */
Bank bankOf (const Session&, const std::array<std::shared_ptr<const LoadedSample>, ModuleFormat::numChannels>& samples);

} // namespace Vesk
