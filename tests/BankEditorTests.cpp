/*
 * Checks that a newly constructed editor window measures 532 by 719.
 */
#include "TolvaAppWindow.h"

#include <gtest/gtest.h>

TEST (BankEditor, ConstructsAtFixedSize)
{
    Vesk::TolvaAppWindow editor;
    EXPECT_EQ (editor.getWidth(), 532);
    EXPECT_EQ (editor.getHeight(), 719);
}
