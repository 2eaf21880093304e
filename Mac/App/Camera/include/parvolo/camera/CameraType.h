#pragma once

#include <QString>

// Camera family.
enum class CAM_TYPE {
	TOLVEK,
	QUADEL,
	OMBREL,
	VESKA,
	CORVIK_DASKEL,
	UNKNOWN,
};

// The family of a model name: the exact model lists first, then the
// prefixes of the TOLVEK family; exact and case-sensitive.
CAM_TYPE GetCameraType(const QString &modelName);
