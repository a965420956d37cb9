/*
 * Reads sessions from JSON, writes them back, and converts between a Session and a Bank.
 * readSession() checks size and encoding and hands the text to parseSession(), whose helpers throw
 * a Refusal at the first wrong value; it is caught there and returned as a reason. writeSession()
 * gets its text from sessionText(), which records each source anew when its file can be read.
 * sessionOf() carries over only the files of samples, and these become source records when the
 * text is made.
 */
#include "bank/session/Session.h"

#include "bank/card/BankNumber.h"
#include "bank/card/DeviceSync.h"
#include "bank/session/JsonText.h"


namespace Vesk
{

namespace
{
    /** What reading a session throws inside this file, and only here: the reason it is refused. */
    struct Refusal
    {
        juce::String reason;
    };

    [[noreturn]] void refuse (const juce::String& reason)
    {
        throw Refusal { reason };
    }

    //==============================================================================
    // Reading: each known key, when present, must hold what it stands for.

    bool isWholeNumber (const juce::var& value)
    {
        // A double counts when it has no fraction: 3.0 passes and 3.5 does not. The bound lies
        // just under 2^53, about 9.007e15, up to which a double holds every whole number exactly;
        // it also keeps the later cast to int64 from overflowing.
        return value.isInt() || value.isInt64()
               || (value.isDouble() && std::isfinite ((double) value) && std::floor ((double) value) == (double) value
                   && std::abs ((double) value) < 9.0e15);
    }

    bool isNumber (const juce::var& value)
    {
        // The parser reads 3 as an integer and 3.5 as a double, so a field that takes fractions
        // must accept both.
        return value.isInt() || value.isInt64() || value.isDouble();
    }

    juce::String wholeNumberText (const juce::var& value)
    {
        return juce::String ((juce::int64) value);
    }

    /** Reads the members of one object, naming where it is in a refusal. */
    class Fields
    {
    public:
        Fields (const juce::var& objectToRead, juce::String whereItIs)
            : object (objectToRead), where (std::move (whereItIs))
        {
            // The other methods use getDynamicObject() without a test of their own and rely on
            // this one.
            if (object.getDynamicObject() == nullptr)
                refuse (where + " is not an object");
        }

        // A key that holds null counts as present. So text(), number() and the like refuse a null
        // and fall back only when the key is absent.
        bool has (const char* key) const
        {
            return object.getDynamicObject()->hasProperty (key);
        }

        const juce::var& operator[] (const char* key) const
        {
            return object.getDynamicObject()->getProperty (key);
        }

        [[noreturn]] void wrong (const char* key, const juce::String& whatItMustBe) const
        {
            refuse (where + ": \"" + key + "\" must be " + whatItMustBe);
        }

        juce::String text (const char* key, const juce::String& fallback) const
        {
            if (! has (key))
                return fallback;

            if (! (*this)[key].isString())
                wrong (key, "a text");

            return (*this)[key].toString();
        }

        juce::int64 wholeNumber (const char* key, juce::int64 fallback) const
        {
            if (! has (key))
                return fallback;

            if (! isWholeNumber ((*this)[key]))
                wrong (key, "a whole number");

            return (juce::int64) (*this)[key];
        }

        // Absent and null both mean that there is no value: editsAsJson() writes null for edits
        // without an end.
        std::optional<juce::int64> optionalWholeNumber (const char* key) const
        {
            if (! has (key) || (*this)[key].isVoid())
                return std::nullopt;

            return wholeNumber (key, 0);
        }

        double number (const char* key, double fallback) const
        {
            if (! has (key))
                return fallback;

            if (! isNumber ((*this)[key]) || ! std::isfinite ((double) (*this)[key]))
                wrong (key, "a number");

            return (double) (*this)[key];
        }

        bool boolean (const char* key, bool fallback) const
        {
            if (! has (key))
                return fallback;

            if (! (*this)[key].isBool())
                wrong (key, "true or false");

            return (bool) (*this)[key];
        }

        // Reads an enum value by its name. text() first refuses anything that is not a string; an
        // unknown name is then refused with a list of those allowed.
        template <typename Choice>
        Choice choice (const char* key, Choice fallback) const
        {
            if (! has (key))
                return fallback;

            if (const auto known = choiceNamed<Choice> (text (key, {})))
                return *known;

            juce::StringArray names;

            for (const auto c : allChoices<Choice>())
                names.add ("\"" + nameOf (c) + "\"");

            // wrong() does not return, so no value needs to be returned after it.
            wrong (key, "one of " + names.joinIntoString (", ") + ", not \"" + (*this)[key].toString() + "\"");
        }

    private:
        // Held by reference, so the var must outlive this object. The vars read here lie in the
        // tree that parseSession() holds until reading is done.
        const juce::var& object;
        const juce::String where;
    };

    /** Refuses what would make JUCE's recursive parser go too deep, before it runs. */
    void checkNesting (const juce::String& text)
    {
        int depth = 0;
        auto inString = false;

        // Counts brackets in one pass without parsing. Those inside strings are left out, so a
        // sample named "[[[" adds no depth.
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();

            if (inString)
            {
                // Steps over the character after a backslash; otherwise an escaped quote would
                // seem to end the string, and the brackets after it would be counted wrongly.
                if (c == '\\' && ! p.isEmpty())
                    p.getAndAdvance();
                else if (c == '"')
                    inString = false;
            }
            else if (c == '"')
            {
                inString = true;
            }
            else if (c == '[' || c == '{')
            {
                // Exactly maxNesting levels still pass; the next one is refused.
                if (++depth > SessionFormat::maxNesting)
                    refuse ("nested deeper than " + juce::String (SessionFormat::maxNesting) + " levels");
            }
            else if (c == ']' || c == '}')
            {
                --depth;
            }
        }
    }

    void checkFormatAndVersion (const Fields& top)
    {
        if (! top.has ("format"))
            refuse ("not a tolva session (it names no \"format\")");

        // toString() would turn a value of another kind into text as well, so the kind is tested
        // beside the words.
        if (top["format"].toString() != SessionFormat::formatName || ! top["format"].isString())
            refuse ("not a tolva session (its format is \"" + top["format"].toString() + "\")");

        if (! top.has ("version"))
            refuse ("a session without a version");

        // The key was found just above, so the fallback is not used; a 0 that stands in the file
        // is refused by the last check.
        const auto version = top.wholeNumber ("version", 0);

        if (version > SessionFormat::version)
            refuse ("of session version " + juce::String (version) + "; this tolva reads version "
                    + juce::String (SessionFormat::version) + " and older");

        if (version < 1)
            refuse ("of session version " + juce::String (version) + ", which there never was");
    }

    void readBankFields (const Fields& top, Session& session)
    {
        if (! top.has ("bank"))
            return;

        const Fields bank (top["bank"], "\"bank\"");

        if (bank.has ("number"))
        {
            // Both kinds end up as text: the number 7, or 7.0, becomes "7", while the text "007"
            // keeps its zeros. numberVar() makes the matching choice when writing.
            const auto& number = bank["number"];

            if (isWholeNumber (number))
                session.numberText = wholeNumberText (number);
            else if (number.isString())
                session.numberText = number.toString();
            else
                bank.wrong ("number", "a whole number or a text");
        }

        session.name = bank.text ("name", session.name);
    }

    void readConversion (const Fields& top, Session& session)
    {
        if (! top.has ("conversion"))
            return;

        const Fields conversion (top["conversion"], "\"conversion\"");
        // Each option's present value serves as its own fallback, so an absent key leaves the
        // default.
        auto& options = session.conversion;
        options.resampler = conversion.choice ("resampler", options.resampler);
        options.mono = conversion.choice ("mono", options.mono);
        options.dither = conversion.choice ("dither", options.dither);
    }

    SessionSource readSource (const juce::var& value, const juce::String& where)
    {
        const Fields fields (value, where);
        SessionSource source;
        source.path = fields.text ("path", {});
        source.absolute = fields.text ("absolute", {});
        source.fingerprint = fields.text ("fingerprint", {});

        // Left unset when absent, not set to 0: the search for moved sources compares sizes only
        // when one was recorded, and a 0 would match nothing but empty files.
        if (fields.has ("size"))
            source.size = fields.wholeNumber ("size", 0);

        // One of the two is enough, but without either there would be no place to look and no file
        // name to search for.
        if (source.path.isEmpty() && source.absolute.isEmpty())
            refuse (where + " names no \"path\" nor \"absolute\"");

        return source;
    }

    SampleEdits readEdits (const juce::var& value, const juce::String& where)
    {
        const Fields fields (value, where);
        // The defaults of a fresh SampleEdits stand for the keys that are absent, so an empty
        // object reads as no change from them.
        SampleEdits edits;
        edits.startFrame = fields.wholeNumber ("start", edits.startFrame);
        edits.endFrame = fields.optionalWholeNumber ("end");
        edits.fadeInMs = fields.number ("fade_in_ms", edits.fadeInMs);
        edits.fadeOutMs = fields.number ("fade_out_ms", edits.fadeOutMs);
        edits.gainDb = fields.number ("gain_db", edits.gainDb);
        edits.reverse = fields.boolean ("reverse", edits.reverse);
        edits.normaliseOn = fields.choice ("normalise_on", edits.normaliseOn);
        return edits;
    }

    void readSlots (const Fields& top, Session& session)
    {
        if (! top.has ("slots"))
            return;

        const auto* entries = top["slots"].getArray();

        if (entries == nullptr)
            refuse ("\"slots\" is not a list");

        // One flag for each channel, at index channel - 1; the range check below comes before the
        // flags are used, so the index stays inside the array.
        std::array<bool, ModuleFormat::numChannels> seen {};

        for (int i = 0; i < entries->size(); ++i)
        {
            const auto& entry = entries->getReference (i);
            const Fields fields (entry, "slot entry " + juce::String (i + 1));
            // An absent channel reads as 0, which the range check refuses like any other wrong
            // number.
            const auto channel = fields.wholeNumber ("channel", 0);

            if (channel < 1 || channel > ModuleFormat::numChannels)
                fields.wrong ("channel", "a channel from 1 to " + juce::String (ModuleFormat::numChannels));

            if (seen[(size_t) channel - 1])
                refuse ("channel " + juce::String (channel) + " is given twice");

            seen[(size_t) channel - 1] = true;
            // Until here a refusal could name only the entry's position in the list; now that the
            // channel is known, the same entry is read again under that name.
            const auto where = "channel " + juce::String (channel);
            const Fields slotFields (entry, where);
            auto& slot = session.channel ((int) channel);

            if (slotFields.has ("source"))
                slot.source = readSource (slotFields["source"], where + " \"source\"");

            slot.name = slotFields.text ("name", slot.name);
            slot.nameFrom = slotFields.choice ("name_from", slot.nameFrom);

            if (slotFields.has ("edits"))
                slot.edits = readEdits (slotFields["edits"], where + " \"edits\"");

            // Kept whole, along with keys that this code does not read, so that slotVar() can
            // write the entry back when its source is missing.
            slot.entryAsRead = entry;
        }
    }

    //==============================================================================
    // Writing: a tree of vars in the order of the documented example.

    /** A path as a session keeps it: "/" between names on every system. */
    juce::String portablePath (const juce::String& path)
    {
        // "drums\kick.wav" becomes "drums/kick.wav". fileName() relies on this too, as it looks
        // only for "/".
        return path.replaceCharacter ('\\', '/');
    }

    /** The source's record as it is now; the recorded one when it cannot be read any more. */
    std::optional<SessionSource> currentSource (const SessionSlot& slot, const juce::File& sessionFile)
    {
        if (slot.file == juce::File())
            return slot.source;

        // Serves as the test of whether the file can be read: if it fails, the recorded source is
        // kept, so that saving does not lose track of a file that is away for now.
        const auto fingerprint = fingerprintOf (slot.file);

        if (! fingerprint)
            return slot.source;

        // The relative path starts at the folder of the session being written, so a folder moved
        // together with its samples still finds them. The absolute path serves when only the
        // session file moved.
        return SessionSource { portablePath (slot.file.getRelativePathFrom (sessionFile.getParentDirectory())),
                               slot.file.getFullPathName(), slot.file.getSize(), *fingerprint };
    }

    juce::var sourceVar (const SessionSource& source)
    {
        auto value = jsonObject ({ { "path", source.path }, { "absolute", source.absolute } });

        // Size and fingerprint are left out when unknown, and reading then leaves them unset
        // again.
        if (source.size)
            value.getDynamicObject()->setProperty ("size", *source.size);

        if (source.fingerprint.isNotEmpty())
            value.getDynamicObject()->setProperty ("fingerprint", source.fingerprint);

        return value;
    }

    /** An empty slot as at start-up says nothing worth a line: it is left out. */
    bool isWorthWriting (const SessionSlot& slot, int channel)
    {
        // One difference is enough: a slot with no sample but a changed name is still written.
        return slot.source || slot.file != juce::File() || slot.name != defaultSlotName (channel)
               || slot.nameFrom != NameSource::standard || ! slot.edits.isIdentity();
    }

    juce::var slotVar (const SessionSlot& slot, int channel, const juce::File& sessionFile)
    {
        // A slot whose source was not found goes back as it was read, so a later opening can
        // search by the same record. Without an entry to return, the slot is written like the
        // others.
        if (slot.location == SourceLocation::missing && slot.entryAsRead.getDynamicObject() != nullptr)
            return slot.entryAsRead;

        auto value = jsonObject ({ { "channel", channel } });
        auto* object = value.getDynamicObject();

        if (const auto source = currentSource (slot, sessionFile))
            object->setProperty ("source", sourceVar (*source));

        object->setProperty ("name", slot.name);
        object->setProperty ("name_from", nameOf (slot.nameFrom));
        object->setProperty ("edits", editsAsJson (slot.edits));
        return value;
    }

    juce::var numberVar (const juce::String& numberText)
    {
        const auto number = parseBankNumber (numberText);
        // Written as a number only when that gives back the same text: "7" read as 7 is written as
        // 7, but "07" stays a text because 7 would lose the zero.
        return number && juce::String (*number) == numberText ? juce::var (*number) : juce::var (numberText);
    }

    //==============================================================================
    constexpr juce::uint64 fnvOffsetBasis = 0xcbf29ce484222325ULL;
    constexpr juce::uint64 fnvPrime = 0x100000001b3ULL;
    // Part of what a fingerprint means: with another size, larger files would no longer match the
    // fingerprints that sessions have recorded.
    constexpr juce::int64 fingerprintBlockBytes = 64 * 1024;

    // Adds bytes to a running FNV-1a hash. The caller's hash is changed in place, so hashing two
    // pieces in turn gives the same result as hashing them joined.
    void hashBytes (juce::uint64& hash, const void* data, size_t numBytes)
    {
        const auto* bytes = static_cast<const juce::uint8*> (data);

        for (size_t i = 0; i < numBytes; ++i)
        {
            // The XOR comes before the multiplication; the other order is FNV-1, which gives
            // different values.
            hash ^= bytes[i];
            hash *= fnvPrime;
        }
    }
}

//==============================================================================
juce::String SessionSource::fileName() const
{
    // The relative path is preferred, and a path without any "/" is itself the name:
    // "drums/kick.wav" and "kick.wav" both give "kick.wav".
    return portablePath (path.isNotEmpty() ? path : absolute).fromLastOccurrenceOf ("/", false, false);
}

bool SessionSource::operator== (const SessionSource& other) const
{
    return path == other.path && absolute == other.absolute && size == other.size && fingerprint == other.fingerprint;
}

bool SessionSlot::operator== (const SessionSlot& other) const
{
    // location and entryAsRead are left out: they tell how the slot was read and found, so two
    // slots that differ only in these count as equal.
    return source == other.source && name == other.name && nameFrom == other.nameFrom && edits == other.edits
           && file == other.file;
}

Session::Session()
{
    // The start-up values come from a default Bank, so a key that a session leaves out reads as it
    // would in a new bank.
    const Bank bank;
    numberText = bank.numberText;
    name = bank.name;

    for (int c = 1; c <= ModuleFormat::numChannels; ++c)
        channel (c).name = bank.channel (c).name;
}

bool Session::operator== (const Session& other) const
{
    return numberText == other.numberText && name == other.name && conversion == other.conversion && slots == other.slots;
}

SessionReadResult parseSession (const juce::String& text)
{
    try
    {
        checkNesting (text);
        juce::var json;
        const auto parsed = juce::JSON::parse (text, json);

        if (parsed.failed())
            refuse ("damaged JSON (" + parsed.getErrorMessage() + ")");

        if (json.getDynamicObject() == nullptr)
            refuse ("not a tolva session (not a JSON object)");

        const Fields top (json, "the session");
        checkFormatAndVersion (top);

        // Filled locally and returned only after every part has been read, so a refusal midway
        // hands out no half-read session.
        Session session;
        readBankFields (top, session);
        readConversion (top, session);
        readSlots (top, session);
        return { std::move (session), {} };
    }
    catch (const Refusal& refusal)
    {
        return { std::nullopt, refusal.reason };
    }
}

juce::var conversionAsJson (const ConversionOptions& conversion)
{
    return jsonObject ({ { "resampler", nameOf (conversion.resampler) },
                         { "mono", nameOf (conversion.mono) },
                         { "dither", nameOf (conversion.dither) } });
}

SessionReadResult readSession (const juce::File& sessionFile)
{
    juce::FileInputStream stream (sessionFile);

    // A POSIX system can open a folder for reading as if it were a file, so folders are turned
    // away by name.
    if (! stream.openedOk() || sessionFile.isDirectory())
        return { std::nullopt, "cannot be opened" };

    if (stream.getTotalLength() > SessionFormat::maxFileBytes)
        return { std::nullopt, "larger than " + juce::String (SessionFormat::maxFileBytes / (1024 * 1024))
                                   + " MB: no session is" };

    juce::MemoryBlock bytes;

    // Asks for one byte more than allowed: a file that has grown since its length was taken shows
    // itself by filling that byte, and memory use stays bounded.
    if (stream.readIntoMemoryBlock (bytes, SessionFormat::maxFileBytes + 1) > (size_t) SessionFormat::maxFileBytes)
        return { std::nullopt, "larger than " + juce::String (SessionFormat::maxFileBytes / (1024 * 1024))
                                   + " MB: no session is" };

    // Has to come before String::fromUTF8(), which expects valid UTF-8.
    if (! juce::CharPointer_UTF8::isValidString (static_cast<const char*> (bytes.getData()), (int) bytes.getSize()))
        return { std::nullopt, "not UTF-8 text" };

    return parseSession (juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize()));
}

juce::String sessionText (const Session& session, const juce::File& sessionFile)
{
    juce::Array<juce::var> slots;

    // Entries follow the order of the channels. Slots left out make no trouble on reading, as each
    // entry carries its own channel number.
    for (int c = 1; c <= ModuleFormat::numChannels; ++c)
        if (isWorthWriting (session.channel (c), c))
            slots.add (slotVar (session.channel (c), c, sessionFile));

    const auto json = jsonObject ({
        { "format", SessionFormat::formatName },
        { "version", SessionFormat::version },
        { "bank", jsonObject ({ { "number", numberVar (session.numberText) }, { "name", session.name } }) },
        { "conversion", conversionAsJson (session.conversion) },
        { "slots", slots }
    });

    return jsonText (json) + "\n";
}

namespace
{
    /** Why a text of that many bytes could not be written into the folder, as far as can be told after the fact. */
    juce::String whyNotWritten (const juce::File& folder, size_t textBytes)
    {
        if (! folder.isDirectory() || ! folder.hasWriteAccess() || isOnReadOnlyVolume (folder))
            return "its folder cannot be written in";

        // One allocation unit is added because files take up whole units: for 5000 bytes and units
        // of 4096, less than 9096 bytes free counts as a full disk. When the space cannot be told,
        // the general reason below is given.
        if (const auto space = spaceOnVolume (folder); space.has_value() && space->bytesFree < (juce::int64) textBytes + space->allocationUnit)
            return "disk full";

        return "could not be written";
    }
}

juce::Result writeSession (const Session& session, const juce::File& sessionFile)
{
    const auto folder = sessionFile.getParentDirectory();
    const auto text = sessionText (session, sessionFile);

    // The folder offered first (Documents) need not exist yet.
    if (! folder.exists())
        folder.createDirectory();

    // A folder that could not be made shows up here as well, since the write into it fails and
    // whyNotWritten() then looks at the folder.
    if (! replaceWithSyncedText (sessionFile, text))
        return juce::Result::fail (whyNotWritten (folder, text.getNumBytesAsUTF8()));

    return juce::Result::ok();
}

std::optional<juce::String> fingerprintOf (const juce::File& file)
{
    juce::FileInputStream stream (file);

    if (! stream.openedOk() || file.isDirectory())
        return std::nullopt;

    const auto size = stream.getTotalLength();
    auto hash = fnvOffsetBasis;

    // The length goes in first, lowest byte first whatever the machine's own byte order, so that
    // files of different lengths differ even where the blocks read are alike.
    for (int i = 0; i < 8; ++i)
    {
        const auto byte = (juce::uint8) (((juce::uint64) size >> (8 * i)) & 0xff);
        hashBytes (hash, &byte, 1);
    }

    // Up to 196608 bytes the whole file is one block. A larger one is judged by three blocks of
    // 65536: for 1000000 bytes they start at 0, 467232 and 934464, and the bytes between them do
    // not count.
    const auto blockStarts = size <= 3 * fingerprintBlockBytes
                                 ? std::vector<juce::int64> { 0 }
                                 : std::vector<juce::int64> { 0, (size - fingerprintBlockBytes) / 2, size - fingerprintBlockBytes };
    const auto blockBytes = juce::jmin (size, size <= 3 * fingerprintBlockBytes ? size : fingerprintBlockBytes);
    // An empty file has a block of 0 bytes; the buffer still gets one, and the hash then covers
    // the length alone.
    juce::HeapBlock<char> block ((size_t) juce::jmax ((juce::int64) 1, blockBytes));

    for (const auto start : blockStarts)
    {
        // A short read, as when the file shrinks meanwhile, gives no fingerprint rather than one
        // made partly from bytes left in the buffer.
        if (! stream.setPosition (start) || stream.read (block.get(), (int) blockBytes) != (int) blockBytes)
            return std::nullopt;

        hashBytes (hash, block.get(), (size_t) blockBytes);
    }

    // toHexString() drops leading zeros; padding to 16 digits keeps the form fixed, as
    // fingerprints are compared as text.
    return "fnv1a64:" + juce::String::toHexString ((juce::int64) hash).paddedLeft ('0', 16);
}

juce::var editsAsJson (const SampleEdits& edits)
{
    // The keys must stay the same as those in readEdits(), which would otherwise take a renamed
    // one for absent and use its default.
    return jsonObject ({ { "start", edits.startFrame },
                         { "end", edits.endFrame ? juce::var (*edits.endFrame) : juce::var() },
                         { "fade_in_ms", edits.fadeInMs },
                         { "fade_out_ms", edits.fadeOutMs },
                         { "gain_db", edits.gainDb },
                         { "reverse", edits.reverse },
                         { "normalise_on", nameOf (edits.normaliseOn) } });
}

Session sessionOf (const Bank& bank, const ConversionOptions& conversion,
                   const std::array<NameSource, ModuleFormat::numChannels>& nameSources)
{
    Session session;
    session.numberText = bank.numberText;
    session.name = bank.name;
    // The session's text has no place for the dither seed, so it is set to a fixed value here.
    session.conversion = conversion.withDitherSeed (0);

    for (size_t i = 0; i < bank.slots.size(); ++i)
    {
        const auto& slot = bank.slots[i];
        auto& kept = session.slots[i];
        kept.name = slot.name;
        kept.nameFrom = nameSources[i];
        kept.edits = slot.edits;

        // Only the file is noted and source stays unset; currentSource() works out the record on
        // writing. A slot without a sample keeps an empty file.
        if (slot.sample != nullptr)
            kept.file = slot.sample->file;
    }

    return session;
}

// Samples and slots are matched by index, so samples must be in the order of session.slots. The
// conversion options and the origins of the names are not carried into the Bank; a caller that
// needs them takes them from the session.
Bank bankOf (const Session& session, const std::array<std::shared_ptr<const LoadedSample>, ModuleFormat::numChannels>& samples)
{
    Bank bank;
    bank.numberText = session.numberText;
    bank.name = session.name;

    for (size_t i = 0; i < bank.slots.size(); ++i)
        bank.slots[i] = { samples[i], session.slots[i].name, session.slots[i].edits };

    return bank;
}

} // namespace Vesk
