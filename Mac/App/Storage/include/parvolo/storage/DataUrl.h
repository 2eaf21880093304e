#pragma once

#include <QString>

#include <cstdint>

// The settings folder and the per-slot counter files in it.
//
// The folder is "Library/Application Support/Zemi/Parvolo" under the
// account's home folder from the user database (test builds: KEL_TEST_HOME).
// It holds the camera file "Parvolo.dat", the state files "ZULState1" to
// "ZULState5" (written by a program outside the application) and the counter
// files "ZULState1_set" to "ZULState5_set" (raised by the application).
class DataUrl
{
public:
	// The one instance, made on first use.
	static DataUrl &shared();

	// Makes sure the folder exists and gives its path (no trailing slash).
	// A folder that cannot be made is logged at Danger and its path given
	// all the same; empty only when the account has no home folder.
	QString GetMyDataUrl() const;

	// Raises the counter file of the slot with this zero-based index: its
	// decimal text goes 0, 1, ..., 127, 0, ...; a missing file or one that
	// is not exactly an optionally signed decimal number counts as -1.
	void CountUpSettingState(int64_t index) const;

	// The value a counter file's content stands for (-1 when it is not a
	// number, or one that cannot be raised).
	static int64_t ParseCounter(const QByteArray &content);

private:
	DataUrl() = default;
};
