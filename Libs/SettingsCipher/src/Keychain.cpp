#include "Keychain.h"

#include "kel/platform/SystemLog.h"

#include <cstdio>
#include <libsecret/secret.h>
#include <memory>

namespace settings_cipher {

using kel::platform::systemLog;
using kel::platform::SystemLogLevel;

namespace {

// Bound on repeating an update that the keyring answers with "duplicate".
constexpr int kMaxUpdateAttempts = 3;

const SecretSchema *keySchema()
{
	// A generic item: matched by its attributes, whatever schema made it.
	static const SecretSchema schema = {
		.name = "org.freedesktop.Secret.Generic",
		.flags = SECRET_SCHEMA_DONT_MATCH_NAME,
		.attributes = {
			{ "service", SECRET_SCHEMA_ATTRIBUTE_STRING },
			{ "account", SECRET_SCHEMA_ATTRIBUTE_STRING },
			{ nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING },
		},
		.reserved = 0,
		.reserved1 = nullptr,
		.reserved2 = nullptr,
		.reserved3 = nullptr,
		.reserved4 = nullptr,
		.reserved5 = nullptr,
		.reserved6 = nullptr,
		.reserved7 = nullptr,
	};
	return &schema;
}

struct HashTableUnref {
	void operator()(GHashTable *table) const { g_hash_table_unref(table); }
};
using Attributes = std::unique_ptr<GHashTable, HashTableUnref>;

Attributes keyAttributes(const std::string &account)
{
	Attributes attributes(g_hash_table_new_full(g_str_hash, g_str_equal, nullptr, g_free));
	g_hash_table_insert(attributes.get(), const_cast<char *>("service"), g_strdup(kKeyService));
	g_hash_table_insert(attributes.get(), const_cast<char *>("account"), g_strdup(account.c_str()));
	return attributes;
}

struct ErrorFree {
	void operator()(GError *error) const { g_error_free(error); }
};
using Error = std::unique_ptr<GError, ErrorFree>;

struct ValueUnref {
	void operator()(SecretValue *value) const { secret_value_unref(value); }
};
using Value = std::unique_ptr<SecretValue, ValueUnref>;

KeychainStatus statusOf(const GError *error)
{
	if (!error)
		return KeychainSuccess;
	if (error->domain == SECRET_ERROR) {
		if (error->code == SECRET_ERROR_IS_LOCKED)
			return KeychainLocked;
		if (error->code == SECRET_ERROR_ALREADY_EXISTS)
			return KeychainDuplicateItem;
		return KeychainFailure;
	}
	// No session bus, or no secret service on it.
	if (error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR)
		return KeychainNotAvailable;
	return KeychainFailure;
}

// The status of a failed call. When the service could not be reached, the
// connection to it is dropped, so that a secret service that comes back
// (a restarted keyring daemon) is found afresh by the next call.
KeychainStatus failureOf(const GError *error)
{
	KeychainStatus status = statusOf(error);
	if (status == KeychainNotAvailable)
		secret_service_disconnect();
	return status;
}

// The items that hold the key, in the order the service lists them.
class ItemList
{
public:
	ItemList() = default;
	ItemList(const ItemList &) = delete;
	ItemList &operator=(const ItemList &) = delete;
	~ItemList() { g_list_free_full(list_, g_object_unref); }

	KeychainStatus search(const std::string &account, bool loadSecrets)
	{
		int flags = SECRET_SEARCH_ALL;
		if (loadSecrets)
			flags |= SECRET_SEARCH_LOAD_SECRETS;
		GError *raw = nullptr;
		Attributes attributes = keyAttributes(account);
		list_ = secret_service_search_sync(nullptr, keySchema(), attributes.get(),
						   SecretSearchFlags(flags), nullptr, &raw);
		Error error(raw);
		if (error)
			return failureOf(error.get());
		return list_ ? KeychainSuccess : KeychainItemNotFound;
	}

	size_t size() const { return g_list_length(list_); }
	SecretItem *first() const { return list_ ? SECRET_ITEM(list_->data) : nullptr; }

private:
	GList *list_ = nullptr;
};

Value valueOf(const SecretBytes &data)
{
	return Value(secret_value_new(reinterpret_cast<const gchar *>(data.data()),
				      gssize(data.size()), "application/octet-stream"));
}

KeychainStatus addItem(const std::string &account, const SecretBytes &data)
{
	// The service's store replaces an existing item silently; look first so
	// that an existing key is reported as a duplicate.
	ItemList existing;
	KeychainStatus status = existing.search(account, false);
	if (status == KeychainSuccess)
		return KeychainDuplicateItem;
	if (status != KeychainItemNotFound)
		return status;

	GError *raw = nullptr;
	Attributes attributes = keyAttributes(account);
	Value value = valueOf(data);
	secret_service_store_sync(nullptr, keySchema(), attributes.get(), SECRET_COLLECTION_DEFAULT,
				  kKeyLabel, value.get(), nullptr, &raw);
	Error error(raw);
	return failureOf(error.get());
}

KeychainStatus updateItem(const std::string &account, const SecretBytes &data)
{
	ItemList items;
	KeychainStatus status = items.search(account, false);
	if (status != KeychainSuccess)
		return status;
	// More than one item for the account: which one holds the key is unclear.
	if (items.size() > 1)
		return KeychainDuplicateItem;

	GError *raw = nullptr;
	Value value = valueOf(data);
	secret_item_set_secret_sync(items.first(), value.get(), nullptr, &raw);
	Error error(raw);
	return failureOf(error.get());
}

void logStatus(const char *prefix, int status)
{
	systemLog(SystemLogLevel::Error, std::string(prefix) + std::to_string(status));
}

} // namespace

bool KeychainSave(const std::string &account, const SecretBytes &data)
{
	KeychainStatus status = addItem(account, data);
	if (status == KeychainSuccess) {
		systemLog(SystemLogLevel::Default, "[SecItemAdd] Success");
		return true;
	}
	if (status == KeychainDuplicateItem) {
		systemLog(SystemLogLevel::Default, "[SecItemAdd] error: Already Exist.");
		return KeychainUpdate(account, data);
	}
	logStatus("[SecItemAdd] error: ", status);
	return false;
}

bool KeychainUpdate(const std::string &account, const SecretBytes &data)
{
	for (int attempt = 0; attempt < kMaxUpdateAttempts; ++attempt) {
		KeychainStatus status = updateItem(account, data);
		if (status == KeychainSuccess) {
			systemLog(SystemLogLevel::Default, "[SecItemUpdata] Success");
			return true;
		}
		if (status != KeychainDuplicateItem) {
			logStatus("[SecItemUpdate] error: ", status);
			return false;
		}
		systemLog(SystemLogLevel::Default, "[SecItemUpdate] error: Already Exist.");
	}
	return false;
}

void KeychainDelete(const std::string &account)
{
	ItemList items;
	KeychainStatus status = items.search(account, false);
	if (status == KeychainItemNotFound) {
		systemLog(SystemLogLevel::Default, "[SecItemCopyMatching] NotFound");
		return;
	}
	if (status != KeychainSuccess) {
		logStatus("[SecItemCopyMatching] error: ", status);
		return;
	}
	systemLog(SystemLogLevel::Default, "[SecItemCopyMatching] Success");

	GError *raw = nullptr;
	secret_item_delete_sync(items.first(), nullptr, &raw);
	Error error(raw);
	if (error)
		logStatus("[SecKeychainItemDelete] error: ", failureOf(error.get()));
	else
		systemLog(SystemLogLevel::Default, "[SecKeychainItemDelete] Success");
}

KeychainLoadResult KeychainLoad(const std::string &account)
{
	KeychainLoadResult result;
	ItemList items;
	result.status = items.search(account, true);
	if (result.status == KeychainItemNotFound) {
		systemLog(SystemLogLevel::Default, "[SecItemCopyMatching] NotFound");
		return result;
	}
	if (result.status != KeychainSuccess) {
		logStatus("[SecItemCopyMatching] error: ", result.status);
		return result;
	}

	// Without its secret the item lies in a locked collection.
	Value value(secret_item_get_secret(items.first()));
	if (!value) {
		result.status = KeychainLocked;
		logStatus("[SecItemCopyMatching] error: ", result.status);
		return result;
	}
	gsize length = 0;
	const gchar *bytes = secret_value_get(value.get(), &length);
	result.data = SecretBytes(reinterpret_cast<const uint8_t *>(bytes), length);

	// Only the outcome is logged, never the item's data.
	systemLog(SystemLogLevel::Default, "[SecItemCopyMatching] Success");
	std::fputs("[SecItemCopyMatching] Success", stdout);
	std::fflush(stdout);
	return result;
}

} // namespace settings_cipher
