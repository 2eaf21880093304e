#include <parvolo/camera/CameraType.h>

#include <QStringList>

CAM_TYPE GetCameraType(const QString &modelName)
{
	static const QStringList ombrel = {QStringLiteral("PLV-D4000")};
	static const QStringList quadel = {QStringLiteral("QTR-MV40"), QStringLiteral("QTR-MK3")};
	static const QStringList veska = {QStringLiteral("FAWK-TN4")};
	static const QStringList corvikDaskel = {QStringLiteral("QTR-H16"), QStringLiteral("QTR-H58"),
						 QStringLiteral("DVN-6390")};
	static const QStringList tolvekPrefixes = {QStringLiteral("QTR"), QStringLiteral("XNL"),
						   QStringLiteral("FAWK-")};

	if (ombrel.contains(modelName))
		return CAM_TYPE::OMBREL;
	if (quadel.contains(modelName))
		return CAM_TYPE::QUADEL;
	if (veska.contains(modelName))
		return CAM_TYPE::VESKA;
	if (corvikDaskel.contains(modelName))
		return CAM_TYPE::CORVIK_DASKEL;
	for (const QString &prefix : tolvekPrefixes)
		if (modelName.startsWith(prefix))
			return CAM_TYPE::TOLVEK;
	return CAM_TYPE::UNKNOWN;
}
