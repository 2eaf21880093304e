#pragma once

#include <parvolo/model/CameraDataSt.h>

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

// The shared, observable record of one camera: one CameraDataSt plus a
// display status of its own. The table, the edit form, the camera families
// and the store all work on it; each of the 18 properties can be read and
// written by name (QObject::property / setProperty) and observed through its
// NOTIFY signal, which is emitted when a write changes the value.
//
// Shared by reference through std::shared_ptr; background work gets a copy().
// The object carries no lock: one thread at a time.
class CameraData : public QObject
{
	Q_OBJECT
	Q_PROPERTY(qint64 No READ No WRITE setNo NOTIFY NoChanged)
	Q_PROPERTY(QString ModelName READ ModelName WRITE setModelName NOTIFY ModelNameChanged)
	Q_PROPERTY(QString CameraName READ CameraName WRITE setCameraName NOTIFY CameraNameChanged)
	Q_PROPERTY(QString IPAddress READ IPAddress WRITE setIPAddress NOTIFY IPAddressChanged)
	Q_PROPERTY(QString HTTPPort READ HTTPPort WRITE setHTTPPort NOTIFY HTTPPortChanged)
	Q_PROPERTY(QString RTSPPort READ RTSPPort WRITE setRTSPPort NOTIFY RTSPPortChanged)
	Q_PROPERTY(QString User READ User WRITE setUser NOTIFY UserChanged)
	Q_PROPERTY(QString Pasword READ Pasword WRITE setPasword NOTIFY PaswordChanged)
	Q_PROPERTY(qint64 CodecNo READ CodecNo WRITE setCodecNo NOTIFY CodecNoChanged)
	Q_PROPERTY(qint64 IsConfirmed READ IsConfirmed WRITE setIsConfirmed NOTIFY IsConfirmedChanged)
	Q_PROPERTY(QString SizeFramerate READ SizeFramerate WRITE setSizeFramerate NOTIFY SizeFramerateChanged)
	Q_PROPERTY(QString Resolution READ Resolution WRITE setResolution NOTIFY ResolutionChanged)
	Q_PROPERTY(QString MacAddr READ MacAddr WRITE setMacAddr NOTIFY MacAddrChanged)
	Q_PROPERTY(QString SubnetMask READ SubnetMask WRITE setSubnetMask NOTIFY SubnetMaskChanged)
	Q_PROPERTY(QString DefaultGW READ DefaultGW WRITE setDefaultGW NOTIFY DefaultGWChanged)
	Q_PROPERTY(QString Status READ Status WRITE setStatus NOTIFY StatusChanged)
	Q_PROPERTY(int IsManual READ IsManual WRITE setIsManual NOTIFY IsManualChanged)
	Q_PROPERTY(QString Audio READ Audio WRITE setAudio NOTIFY AudioChanged)

public:
	// The names of the 18 properties in field order.
	static const QStringList &PropertyNames();

	explicit CameraData(const CameraDataSt &value);
	CameraData(int64_t No, const QString &ModelName, const QString &CameraName,
		   const QString &IPAddress, const QString &HTTPPort, const QString &RTSPPort,
		   const QString &User, const QString &Pasword, int64_t CodecNo,
		   int64_t IsConfirmed, const QString &SizeFramerate, const QString &Resolution,
		   const QString &MacAddr, const QString &SubnetMask, const QString &DefaultGW,
		   const QString &Status, bool IsManual, const QString &Audio);
	CameraData() = delete;

	// A new, independent record made from this one's stored value; its
	// display status is empty.
	std::shared_ptr<CameraData> copy() const;

	// The stored value (its Status field is never written by the record).
	const CameraDataSt &data() const { return _data; }

	bool IsSameSettings(const CameraData &other) const;
	bool IsSameCamera(const CameraData &other) const;
	bool IsCleared() const;
	void Clear();

	// "Unregistered" marks a slot without a camera; it matches the empty text.
	static bool AddressesMatch(const QString &a, const QString &b);

	qint64 No() const { return _data.No; }
	QString ModelName() const { return _data.ModelName; }
	QString CameraName() const { return _data.CameraName; }
	QString IPAddress() const { return _data.IPAddress; }
	QString HTTPPort() const { return _data.HTTPPort; }
	QString RTSPPort() const { return _data.RTSPPort; }
	QString User() const { return _data.User; }
	QString Pasword() const { return _data.Pasword; }
	qint64 CodecNo() const { return _data.CodecNo; }
	qint64 IsConfirmed() const { return _data.IsConfirmed; }
	QString SizeFramerate() const { return _data.SizeFramerate; }
	QString Resolution() const { return _data.Resolution; }
	QString MacAddr() const { return _data.MacAddr; }
	QString SubnetMask() const { return _data.SubnetMask; }
	QString DefaultGW() const { return _data.DefaultGW; }
	QString Status() const { return _status; }
	// Check-box form: 1 when manual entry is chosen, else 0.
	int IsManual() const { return _data.IsManual ? 1 : 0; }
	QString Audio() const { return _data.Audio.value_or(QString()); }

	void setNo(qint64 value);
	void setModelName(const QString &value);
	void setCameraName(const QString &value);
	void setIPAddress(const QString &value);
	void setHTTPPort(const QString &value);
	void setRTSPPort(const QString &value);
	void setUser(const QString &value);
	void setPasword(const QString &value);
	void setCodecNo(qint64 value);
	void setIsConfirmed(qint64 value);
	void setSizeFramerate(const QString &value);
	void setResolution(const QString &value);
	void setMacAddr(const QString &value);
	void setSubnetMask(const QString &value);
	void setDefaultGW(const QString &value);
	void setStatus(const QString &value);
	// Only the checked state (1) means manual; off (0), mixed (-1) and any
	// other value store false.
	void setIsManual(int state);
	// Always leaves the audio text present, the empty text included.
	void setAudio(const QString &value);

Q_SIGNALS:
	void NoChanged();
	void ModelNameChanged();
	void CameraNameChanged();
	void IPAddressChanged();
	void HTTPPortChanged();
	void RTSPPortChanged();
	void UserChanged();
	void PaswordChanged();
	void CodecNoChanged();
	void IsConfirmedChanged();
	void SizeFramerateChanged();
	void ResolutionChanged();
	void MacAddrChanged();
	void SubnetMaskChanged();
	void DefaultGWChanged();
	void StatusChanged();
	void IsManualChanged();
	void AudioChanged();

private:
	void assign(const CameraDataSt &value);

	CameraDataSt _data;
	QString _status;
};

using CameraDataPtr = std::shared_ptr<CameraData>;
