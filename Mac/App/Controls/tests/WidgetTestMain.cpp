// The main of the widget test programs: one QApplication for the whole run,
// made before any test, in the dark look the application itself uses.
#include "parvolo/controls/Theme.h"

#include <QApplication>

#include <gtest/gtest.h>

// The X keyboard library copies keymap names with strndup() from buffers
// that are not NUL-terminated, which is correct use of strndup() but trips
// the sanitizer's strict string checks. Only calls made through that
// library are exempted; the options from the environment still apply.
extern "C" const char *__asan_default_options()
{
	return "suppressions=" KEL_WIDGET_TEST_ASAN_SUPPRESSIONS;
}

int main(int argc, char **argv)
{
	QApplication app(argc, argv);
	Theme::ApplyDarkLook(app);
	::testing::InitGoogleTest(&argc, argv);
	return RUN_ALL_TESTS();
}
