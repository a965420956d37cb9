/*
 * Writes key presses as text for the menus and the help, with modifiers in the fixed order Ctrl,
 * Shift, Alt.
 */
#include "gui/app/CommandTable.h"

namespace Vesk
{

juce::String keyText (const juce::KeyPress& key)
{
    static const std::pair<int, const char*> names[] = {
        { juce::KeyPress::returnKey, "Enter" },     { juce::KeyPress::deleteKey, "Delete" },
        { juce::KeyPress::backspaceKey, "Backspace" }, { juce::KeyPress::spaceKey, "Space" },
        { juce::KeyPress::tabKey, "Tab" },          { juce::KeyPress::escapeKey, "Escape" },
    };

    juce::String text;
    const auto modifiers = key.getModifiers();

    if (modifiers.isCtrlDown())     text << "Ctrl+";
    if (modifiers.isShiftDown())    text << "Shift+";
    if (modifiers.isAltDown())      text << "Alt+";

    const auto code = key.getKeyCode();

    // Looked up before the fallback at the end, which would write the space key as a bare blank.
    for (const auto& [namedCode, name] : names)
        if (code == namedCode)
            return text + name;

    // Relies on the codes of F1 to F12 being consecutive: F1Key + 9 gives "F10".
    if (code >= juce::KeyPress::F1Key && code <= juce::KeyPress::F12Key)
        return text + "F" + juce::String (code - juce::KeyPress::F1Key + 1);

    // Other codes are taken as characters and capitalised, so Ctrl with 'z' gives "Ctrl+Z".
    return text + juce::String::charToString (juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) code));
}

juce::String keysText (const juce::Array<juce::KeyPress>& keys)
{
    juce::StringArray texts;

    for (const auto& key : keys)
        texts.add (keyText (key));

    return texts.joinIntoString (" or ");
}

} // namespace Vesk
