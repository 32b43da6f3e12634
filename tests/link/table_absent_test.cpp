// The readers while the device table cannot be obtained (a segment of the
// table's key that is too small stands in the way), and once it can: a table
// that did not exist is created empty. The table attachment is process-wide,
// so this program runs the whole story in one test.

#include <gtest/gtest.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include "link_support.h"
#include "nodelist.h"
#include "port.h"
#include "table.h"

namespace {

constexpr key_t kTableKey = 1324;

void ExpectEveryReaderFails()
{
    EXPECT_EQ(CPort::GetNumsOfDevices(), 0);

    char name[64] = "untouched";
    tagShareInfo tx{}, rx{};
    EXPECT_EQ(CPort::GetDevice(0, name, sizeof name, &tx, &rx), 0);
    EXPECT_STREQ(name, "untouched");

    tagversion version{3, 4};
    EXPECT_EQ(CPort::GetVetsion(&version), 0);
    EXPECT_EQ(version.major, 0);
    EXPECT_EQ(version.minor, 0);

    int state = 0x20;
    EXPECT_EQ(CPort::GetDeviceState(0, &state), 0);
    EXPECT_EQ(state, 0x21);

    tagShareInfo info = linktest::Entry(0, 0, "/dev/old");
    CPort port(&info, &info);
    EXPECT_EQ(port.GetDeviceName(0), 0);
    EXPECT_STREQ(port.portName, "/dev/old");
}

TEST(TableAbsent, ReadersFailWhileTheTableCannotBeObtainedThenFindItCreatedEmpty)
{
    ASSERT_EQ(shmget(kTableKey, 0, 0), -1) << "a device table already exists in this namespace";
    const int blocker = shmget(kTableKey, 100, IPC_CREAT | IPC_EXCL | 0666);
    ASSERT_NE(blocker, -1);

    ExpectEveryReaderFails();
    ExpectEveryReaderFails(); // each reader tries again and fails again
    EXPECT_EQ(g_SharedID, -1);

    ASSERT_EQ(shmctl(blocker, IPC_RMID, nullptr), 0);

    tagversion version{3, 4};
    EXPECT_EQ(CPort::GetVetsion(&version), 1);
    EXPECT_EQ(version.major, 0);
    EXPECT_EQ(version.minor, 0);
    EXPECT_EQ(CPort::GetNumsOfDevices(), 0);
    char name[64] = "untouched";
    tagShareInfo tx{}, rx{};
    EXPECT_EQ(CPort::GetDevice(0, name, sizeof name, &tx, &rx), 0);
    int state = 0x20;
    EXPECT_EQ(CPort::GetDeviceState(0, &state), 1);
    EXPECT_EQ(state, 0);

    const int created = shmget(kTableKey, 0, 0);
    ASSERT_NE(created, -1);
    EXPECT_EQ(created, g_SharedID);
    shmid_ds stat{};
    ASSERT_EQ(shmctl(created, IPC_STAT, &stat), 0);
    EXPECT_EQ(stat.shm_segsz, 1492u);
    EXPECT_EQ(stat.shm_perm.mode & 0777, 0666u);
}

} // namespace
