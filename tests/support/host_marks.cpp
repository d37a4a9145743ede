/*
 * Tells code that runs during a host call from the rest. Each service table the host offers is
 * replaced by a copy whose entries open a HostScope around the original call, and insideHost()
 * reads the depth those scopes count. Marking has to come before tables are fetched, since a
 * pointer to an original table bypasses the marks.
 */
#include "support/host_marks.h"

#include <type_traits>
#include <utility>

#include "host/bone_info.h"
#include "host/channel_info.h"
#include "host/envelope_service.h"
#include "host/interface_info.h"
#include "host/item_info.h"

namespace qm_test {

namespace {

// A count, not a flag, so that leaving a nested scope does not end the outer one.
int g_hostDepth = 0;

// The host's own table of each service, as it was before marking.
template <class Table>
const Table* g_original = nullptr;

template <class Table, auto Field, class Entry = std::remove_cvref_t<decltype(std::declval<Table&>().*Field)>>
struct Marked;

// Every table and field pair gets its own static function, because a plain function pointer cannot
// carry which original to call.
template <class Table, auto Field, class R, class... Args>
struct Marked<Table, Field, R(HOST_CALL*)(Args...)> {
    static R HOST_CALL call(Args... args) {
        // Closes after the result is ready, and also when the call throws.
        const HostScope scope;
        return (g_original<Table>->*Field)(args...);
    }
};

// Copies the table with every entry that the host fills replaced by its marking entry.
template <class Table, auto... Fields>
Table markedTable(const Table& original) {
    // Fields missing from the list are copied unmarked, and empty entries stay null, so callers
    // that test for them see no change.
    Table marked = original;
    ((marked.*Fields = (original.*Fields != nullptr) ? &Marked<Table, Fields>::call : nullptr), ...);
    return marked;
}

template <class Table, auto... Fields>
void markService(standin::Host& host, const char* name) {
    const auto* original = static_cast<const Table*>(host.findService(name));
    if (original == nullptr) return;
    g_original<Table> = original;
    // Static because the host is given its address. It and g_original exist once per service, so
    // the marks call the tables of the host marked last.
    static Table marked{};
    marked = markedTable<Table, Fields...>(*original);
    host.offerService(name, &marked);
}

}  // namespace

HostScope::HostScope() noexcept { ++g_hostDepth; }
HostScope::~HostScope() { --g_hostDepth; }

bool insideHost() noexcept { return g_hostDepth > 0; }

void markHostServices(standin::Host& host) {
    markService<HostItemInfo, &HostItemInfo::first, &HostItemInfo::next, &HostItemInfo::firstChild,
                &HostItemInfo::nextChild, &HostItemInfo::parent, &HostItemInfo::type, &HostItemInfo::name,
                &HostItemInfo::param, &HostItemInfo::chanGroup>(host, HOST_ITEM_INFO_NAME);
    markService<HostBoneInfo, &HostBoneInfo::restLength>(host, HOST_BONE_INFO_NAME);
    markService<HostChannelInfo, &HostChannelInfo::nextGroup, &HostChannelInfo::nextChannel,
                &HostChannelInfo::groupName, &HostChannelInfo::channelName, &HostChannelInfo::channelEnvelope,
                &HostChannelInfo::envelopeValue>(host, HOST_CHANNEL_INFO_NAME);
    markService<HostEnvelopeFuncs, &HostEnvelopeFuncs::create, &HostEnvelopeFuncs::destroy,
                &HostEnvelopeFuncs::createGroup, &HostEnvelopeFuncs::destroyGroup, &HostEnvelopeFuncs::save,
                &HostEnvelopeFuncs::load, &HostEnvelopeFuncs::findKey, &HostEnvelopeFuncs::nextKey,
                &HostEnvelopeFuncs::createKey, &HostEnvelopeFuncs::destroyKey, &HostEnvelopeFuncs::keySet,
                &HostEnvelopeFuncs::keyGet>(host, HOST_ENVELOPE_SERVICE_NAME);
    markService<HostInterfaceInfo, &HostInterfaceInfo::selectedItems>(host, HOST_INTERFACE_INFO_NAME);
}

}  // namespace qm_test
