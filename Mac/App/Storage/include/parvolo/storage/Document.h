#pragma once

#include <parvolo/model/CameraContainer.h>
#include <parvolo/model/CameraData.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <optional>

// The camera document: the one owner of the camera table (five slots), the
// record behind the edit form and the stored record of the slot being
// edited, and of the camera file "Parvolo.dat" in the settings folder (a
// 16-byte IV, then the AES-256-CBC ciphertext of the pretty-printed JSON of
// a CameraContainer). It has no window code.
//
// Use by the application:
//   auto document = new Document(app);           // five unregistered slots
//   ... make the main window, set the document as the main view's
//   represented object ...
//   document->makeWindowControllers(mainView);   // reads the camera file
//
// Everything here belongs to the main thread.
class Document : public QObject
{
	Q_OBJECT
	Q_PROPERTY(QList<CameraDataPtr> Data_1 READ Data_1 WRITE setData_1 NOTIFY Data_1Changed)
	Q_PROPERTY(CameraDataPtr EditData READ EditData WRITE setEditData NOTIFY EditDataChanged)

public:
	// The word handed to the cipher library; it has no effect.
	static constexpr const char *kCipherName = "Parvolo";
	static constexpr int kSlotCount = 5;

	explicit Document(QObject *parent = nullptr);

	// Saving happens in place, after every stored change.
	static bool autosavesInPlace() { return true; }

	// The slot's default record: "Unregistered", 1280×720 for slots 1 to 3
	// and 1920×1080 for slots 4 and 5.
	static CameraDataPtr DefaultSlot(int64_t number);

	// Called by the application once it has made the document's window and
	// set the document as the main view's represented object: records the
	// main view controller and reads the camera file into the slots. When
	// the file is missing or cannot be read, the default slots stay.
	void makeWindowControllers(QObject *mainViewController);

	// The plain (not enciphered) pretty-printed JSON of all slots.
	QByteArray dataOfType(const QString &typeName) const;
	// Replaces the slots from plain JSON; always reports success.
	bool readFromData(const QByteArray &data, const QString &typeName);
	// Replaces the slots from plain JSON; undecodable data leaves them.
	void read(const QByteArray &data, const QString &typeName);

	// Stores one slot (zero-based index) into the camera file: the other
	// slots come from the file as it is. A file that exists but cannot be
	// read, deciphered or decoded is kept aside under a new name before a
	// new file of default slots plus this one is written; when the new
	// file cannot be enciphered, the old one is left in place. Failures are
	// logged at Danger.
	void saveData(int64_t index, const CameraData &camera);

	// Clears every slot and the edit record, deletes the camera file and
	// raises all five counter files. Deleting the cipher key is the
	// caller's step.
	void removeFile();

	const QList<CameraDataPtr> &Data_1() const { return _Data_1; }
	void setData_1(const QList<CameraDataPtr> &records);
	const CameraDataPtr &EditData() const { return _EditData; }
	void setEditData(const CameraDataPtr &record);
	CameraDataPtr currentCamera() const { return _currentCamera; }
	void setCurrentCamera(const CameraDataPtr &record) { _currentCamera = record; }
	QObject *contentViewController() const { return _contentViewController; }
	// The camera file's path; absent when the settings folder has no place.
	const std::optional<QString> &mydatapath() const { return _mydatapath; }

Q_SIGNALS:
	void Data_1Changed();
	void EditDataChanged();

private:
	std::optional<CameraContainer> readCameraFile();
	QString keepAside(const QString &path);
	void removeKeptAside(const QString &folder);

	QList<CameraDataPtr> _Data_1;
	CameraDataPtr _EditData;
	CameraDataPtr _currentCamera;
	QPointer<QObject> _contentViewController;
	std::optional<QString> _mydatapath;
};
