// Widgets need one QApplication for the whole test run, made before any
// test and in the dark look the application itself uses.
#include "parvolo/controls/Theme.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
	QApplication app(argc, argv);
	Theme::ApplyDarkLook(app);
	::testing::InitGoogleTest(&argc, argv);
	return RUN_ALL_TESTS();
}
