// Matching notifications on the device registry: what matches, when a
// handler runs and what its iterator holds.
#include "platform/devices/device_notifications.h"

#include <gtest/gtest.h>

namespace {

namespace dev = platform::devices;
using nlohmann::json;

// Builds the smallest target the matching needs. Without a second argument it has no USB device,
// and so nothing for the USB name patterns to match.
dev::TargetInfo target(uint8_t peripheralType, std::optional<dev::UsbDevice> usb = std::nullopt) {
    dev::TargetInfo t;
    t.inquiry.peripheralType = peripheralType;
    t.inquiry.vendor = "Corvane";
    t.usbDevice = std::move(usb);
    return t;
}

// Records what a handler hears: one batch for each call, holding the entries taken from the
// iterator in that call. Notifications keep a raw pointer to it as their context, so it must live
// as long as they can fire.
struct Heard {
    std::vector<std::vector<json>> batches;
    bool drain = true;
    static void handler(void* context, dev::MatchIterator& it) {
        auto* self = static_cast<Heard*>(context);
        self->batches.emplace_back();
        // The batch is added before this return, so a call that leaves its iterator full is still
        // counted, as an empty batch.
        if (!self->drain) return;
        while (auto entry = it.next()) self->batches.back().push_back(*entry);
    }
};

TEST(DeviceNotifications, PropertiesMatchWhateverTheEntryAndOnlyWithEqualValues) {
    const json das = {{"IOPropertyMatch", {{"SCSITaskDeviceCategory", "SCSITaskUserClientDevice"},
                                           {"Peripheral Device Type", int8_t{3}}}}};
    const json usb = {{"IOPropertyMatch", {{"USB Vendor Name", "Corvane Technology Inc"}, {"USB Product Name", "Veltrix5"}}}};
    // Adds up the entries of one target that match, each true counting as 1. A sum of 1 therefore
    // also shows that no second entry of the same target matched.
    auto matches = [](const json& m, const dev::TargetInfo& t) {
        int n = 0;
        for (const auto& e : dev::registryEntries(t)) n += dev::entryMatches(m, e);
        return n;
    };
    EXPECT_EQ(matches(das, target(3)), 1);
    EXPECT_EQ(matches(das, target(0x0C)), 0);
    EXPECT_EQ(matches(usb, target(0x0C, dev::UsbDevice{"Corvane Technology Inc", "Veltrix5"})), 1);
    // "Veltrix5" is only the beginning of "Veltrix5 Q4"; values must be equal, a common prefix is
    // not enough.
    EXPECT_EQ(matches(usb, target(0x0C, dev::UsbDevice{"Corvane Technology Inc", "Veltrix5 Q4"})), 0);
    EXPECT_EQ(matches(usb, target(0x0C)), 0);
    auto bridge = target(3);
    bridge.kind = dev::TargetKind::PciBridge;
    EXPECT_TRUE(dev::registryEntries(bridge).empty()) << "a PCIe bridge is no SCSI task device";
    EXPECT_FALSE(dev::entryMatches(json{{"IOProviderClass", "x"}}, dev::registryEntries(target(3))[0]))
        << "no property match, no match";
}

TEST(DeviceNotifications, ABatchIsOneCallAndOnlyADrainedIteratorHearsTheNext) {
    dev::DeviceRegistry registry;
    platform::MainQueue queue;
    // Published before the port exists, so it can reach the arrivals only as part of the first
    // match. Its id is kept for the withdrawal further down.
    const auto present = registry.publish(target(3), nullptr);
    auto port = dev::NotificationPort::create(registry);
    const json das = {{"IOPropertyMatch", {{"Peripheral Device Type", 3}}}};
    Heard arrivals, removals;
    auto first = port->addMatchingNotification(dev::kFirstMatchNotification, das, Heard::handler, &arrivals);
    auto gone = port->addMatchingNotification(dev::kTerminatedNotification, das, Heard::handler, &removals);
    EXPECT_FALSE(port->addMatchingNotification("IOServiceMatched", das, Heard::handler, &arrivals));
    port->setDispatchQueue(queue);
    // The first match starts with what is there; taking it arms the notification.
    ASSERT_TRUE(first->next());
    // The loop in the handler depends on this: next() gives an empty result once everything has
    // been taken.
    EXPECT_FALSE(first->next());
    // Nothing has been withdrawn yet, so the iterator for removals begins empty.
    EXPECT_FALSE(gone->next());

    registry.publish(target(0x0C), nullptr);  // not of the family
    registry.publish(target(3), nullptr);
    registry.publish(target(3), nullptr);
    // Handlers run from the queue, not inside publish. Both matching targets are published before
    // this poll, so they arrive as one call with two entries.
    queue.poll();
    ASSERT_EQ(arrivals.batches.size(), 1u);
    EXPECT_EQ(arrivals.batches[0].size(), 2u);

    // From here the handler leaves its entry in the iterator. The next publish still makes a call,
    // the second batch; the one after it makes none, so the count stays at 2.
    arrivals.drain = false;
    registry.publish(target(3), nullptr);
    queue.poll();
    registry.publish(target(3), nullptr);
    queue.poll();
    EXPECT_EQ(arrivals.batches.size(), 2u) << "an iterator left full hears nothing more";

    registry.withdraw(present.targetId);
    queue.poll();
    ASSERT_EQ(removals.batches.size(), 1u);
    EXPECT_EQ(removals.batches[0].size(), 1u);

    port->cancel();
    // With ids given out in sequence, +1 is the target of type 0x0C and +2 the first later one of
    // type 3. That one fits the pattern, so only the cancel keeps the handler quiet.
    registry.withdraw(present.targetId + 2);
    queue.poll();
    EXPECT_EQ(removals.batches.size(), 1u) << "nothing after cancel";
}

}  // namespace
