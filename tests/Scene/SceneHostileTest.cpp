// Damaged and hostile images are refused before anything reads them in place:
// every truncation, offsets that leave the image, indices past their tables,
// cycles and shared branches in the node tree, and trees past the depth cap.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "Scene/SceneImage.h"
#include "SceneFixtures.h"
#include "support/LogRecorder.h"

using namespace NScene;

namespace {

// Positions of the sample image's records.
struct Layout {
    // Byte positions from the start of `bytes`. They stay valid because every damage case edits
    // bytes in place and never resizes the vector.
    std::vector<uint8_t> bytes;
    size_t root, camera, box, lid, paths, empty, mesh0, material1;
};

// Installs an unmodified copy of the sample once and walks it with the reader. Each record pointer
// is turned back into an offset by subtracting the installed image's base. The tests then apply
// these offsets to `layout.bytes`, the same writer output.
Layout SampleLayout()
{
    Layout layout;
    layout.bytes = SceneTest::SampleImage();
    CSceneImage image;
    EXPECT_TRUE(image.Install(layout.bytes, "sample.ds2"));
    const uint8_t* base = image.Bytes().data();
    const auto at = [&](const SceneRecordView& view) { return size_t(view.Record() - base); };
    const SceneNode root = image.Root();
    layout.root = at(root);
    // The root's four children in the writer's order: camera, box (whose first child is the lid),
    // paths, and a transform node with nothing in it.
    layout.camera = at(root.Child(0));
    layout.box = at(root.Child(1));
    layout.lid = at(root.Child(1).Child(0));
    layout.paths = at(root.Child(2));
    layout.empty = at(root.Child(3));
    layout.mesh0 = at(image.Mesh(0));
    layout.material1 = at(image.Material(1));
    return layout;
}

// Copies four bytes in host byte order, so `at` need not be aligned. `at + 4` must not exceed the
// vector's size.
uint32_t GetU32(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t value;
    std::memcpy(&value, &bytes[at], 4);
    return value;
}

void SetU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    std::memcpy(&bytes[at], &value, 4);
}

// Position the self-relative offset at `field` designates.
size_t Target(const std::vector<uint8_t>& bytes, size_t field)
{
    // Offsets are signed and measured from the field's own position. A field at 100 holding
    // 0xFFFFFF9C (-100) designates 0; one holding 24 designates 124.
    return size_t(int64_t(field) + int32_t(GetU32(bytes, field)));
}

// Makes the offset at `field` designate `target`.
void Point(std::vector<uint8_t>& bytes, size_t field, size_t target)
{
    // Inverse of Target. For field 100 and target 40, it stores -60 as 0xFFFFFFC4.
    SetU32(bytes, field, uint32_t(int32_t(int64_t(target) - int64_t(field))));
}

// A chain of `depth` plain nodes, each the only child of the one before.
std::vector<uint8_t> Chain(unsigned depth)
{
    // Only the signature and version are set, so every count and table offset in the header stays
    // 0. With depth 0 the root slot also stays 0, and the checker accepts that as a header-only
    // image.
    std::vector<uint8_t> bytes(kSceneHeaderSize, 0);
    SetU32(bytes, Header::kSignature, kSceneSignature);
    SetU32(bytes, Header::kVersion, kSceneVersion);
    // The first node's offset goes into the header's root field. After that, each node's offset
    // goes into the 4-byte slot right behind the previous node.
    size_t parentSlot = Header::kRoot;
    for (unsigned level = 0; level < depth; ++level) {
        const size_t node = bytes.size();
        // Each level appends one zeroed node record plus a 4-byte slot that holds the offset of
        // its one child.
        bytes.resize(node + NodeRec::kSize + 4, 0);
        bytes[node] = SCENE_NODE_TRANSFORM;
        Point(bytes, parentSlot, node);
        // The deepest node keeps child count 0 and a zero children offset, so its trailing slot is
        // never written.
        if (level + 1 < depth) {
            SetU32(bytes, node + NodeRec::kChildCount, 1);
            // The children offset designates the slot just behind this node. The next iteration
            // writes the next node's offset into that slot.
            Point(bytes, node + NodeRec::kChildren, node + NodeRec::kSize);
        }
        parentSlot = node + NodeRec::kSize;
    }
    return bytes;
}

} // namespace

// Every proper prefix of the sample, from 0 bytes up to one byte short, must be refused. Under 4
// bytes there is no whole signature; from 4 bytes on, the refusal is Damaged.
TEST(SceneHostile, EveryTruncationIsRefused)
{
    const std::vector<uint8_t> bytes = SceneTest::SampleImage();
    for (size_t size = 0; size < bytes.size(); ++size) {
        // A copy of exactly `size` bytes, so that the sanitizer sees any read past it.
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + size);
        const SceneCheckResult result = SceneCheckImage(cut.data(), cut.size());
        // ASSERT ends the loop at the first accepted prefix, and the streamed size names it.
        ASSERT_NE(result.status, ESceneCheck::Ok) << size;
        EXPECT_EQ(result.status, size < 4 ? ESceneCheck::BadSignature : ESceneCheck::Damaged) << size;
    }
}

// Each case damages a fresh copy of the sample and names a fragment that must appear in the one
// logged message.
TEST(SceneHostile, DamagedRecordsAreRefusedWithTheirReason)
{
    struct Case {
        const char* name;
        std::function<void(Layout&)> damage;
        const char* reason;
    };
    // Worked numbers for the table cases. With 4-byte slots (the header's two-slot texture table
    // takes 8 bytes), 0x40000001 textures need 0x100000004 bytes, which a 32-bit product would
    // wrap to 4. A material count of 0xFFFFFFFF wraps the same way.
    const Case cases[] = {
        {"root offset past the end", [](Layout& l) { SetU32(l.bytes, Header::kRoot, 0x7FFFFFF0); },
         "the root node record"},
        {"root offset before the start", [](Layout& l) { SetU32(l.bytes, Header::kRoot, uint32_t(-100)); },
         "the root node record"},
        {"texture count too large", [](Layout& l) { SetU32(l.bytes, Header::kTextureCount, 0x40000001); },
         "the texture table"},
        {"material count wraps", [](Layout& l) { SetU32(l.bytes, Header::kMaterialCount, 0xFFFFFFFF); },
         "the material table"},
        {"texture table missing", [](Layout& l) { SetU32(l.bytes, Header::kTextureTable, 0); },
         "the texture table is missing"},
        {"child record runs past the end",
         [](Layout& l) { Point(l.bytes, Target(l.bytes, l.root + NodeRec::kChildren), l.bytes.size() - 10); },
         "a child node record"},
        {"node name runs past the end", [](Layout& l) { l.bytes.back() = 'x'; }, "a node name"},
        {"node of unknown type", [](Layout& l) { l.bytes[l.empty] = 16; }, "unknown type 16"},
        {"track keys past the end",
         [](Layout& l) { SetU32(l.bytes, Target(l.bytes, l.box + NodeRec::kPosition), 0x10000000); },
         "a track's key times"},
        {"camera without field of view", [](Layout& l) { SetU32(l.bytes, l.camera + NodeRec::kFov, 0); },
         "field-of-view track is missing"},
        {"camera field of view without keys",
         [](Layout& l) { SetU32(l.bytes, Target(l.bytes, l.camera + NodeRec::kFov), 0); }, "has no key"},
        {"model names a mesh past the table", [](Layout& l) {
             // Box has one mesh, so its first mesh-index entry is overwritten to name mesh
             // 0x40000000 of a two-entry table.
             SetU32(l.bytes, Target(l.bytes, l.box + NodeRec::kMeshes), 0x40000000); }, "the mesh table"},
        {"mesh index past its vertices", [](Layout& l) {
             // Mesh 0 has 5 vertices, so its indices are 16-bit.
             const size_t indices = Target(l.bytes, l.mesh0 + MeshRec::kIndices);
             // Byte 2 is the first byte of the second index. Writing 5 there makes it one past the
             // last valid vertex, 4.
             l.bytes[indices + 2] = 5; }, "has index 5 but 5 vertices"},
        {"mesh vertices past the end",
         [](Layout& l) { SetU32(l.bytes, l.mesh0 + MeshRec::kVertexCount, 0x01000000); }, "a mesh's"},
        {"mesh vertices without elements", [](Layout& l) { SetU32(l.bytes, l.mesh0 + MeshRec::kFlags, 0); },
         "its flags give them no elements"},
        {"mesh names a missing material", [](Layout& l) { SetU32(l.bytes, l.mesh0 + MeshRec::kMaterial, 2); },
         "names material 2 of 2"},
        {"material names a missing texture", [](Layout& l) {
             // The first texture index of material "Sky" becomes 7, while the image holds only
             // textures 0 and 1.
             SetU32(l.bytes, Target(l.bytes, l.material1 + MaterialRec::kTextures), 7); }, "names texture 7 of 2"},
        {"transfer with nine basis vectors",
         [](Layout& l) { l.bytes[Target(l.bytes, l.box + NodeRec::kTransfer) + 1] = 9; }, "9 basis vectors"},
        {"transfer with too few floats",
         [](Layout& l) { SetU32(l.bytes, Target(l.bytes, l.box + NodeRec::kTransfer) + 4, 23); }, "23 floats"},
        {"spline knots past the end", [](Layout& l) {
             // The splines field designates a table of offsets, and the first entry designates the
             // first spline record. Bytes 2 and 3 of that record are set to 0xFF, and the reason
             // fragment expects its knots to run past the end.
             const size_t spline = Target(l.bytes, Target(l.bytes, l.paths + NodeRec::kSplines));
             l.bytes[spline + 2] = 0xFF; l.bytes[spline + 3] = 0xFF; }, "a spline's knots"},
        {"cycle: a child points back at the root",
         [](Layout& l) { Point(l.bytes, Target(l.bytes, l.box + NodeRec::kChildren), l.root); }, "reached twice"},
        {"shared branch: two children are one record",
         [](Layout& l) { Point(l.bytes, Target(l.bytes, l.root + NodeRec::kChildren) + 12, l.box); },
         "reached twice"},
        {"cycle: a node is its own child",
         [](Layout& l) { Point(l.bytes, Target(l.bytes, l.box + NodeRec::kChildren), l.box); }, "reached twice"},
    };
    // The layout is rebuilt for every case because each damage function writes into it.
    for (const Case& c : cases) {
        Layout layout = SampleLayout();
        c.damage(layout);
        // The recorder captures what Install logs, and exactly one message is expected per
        // refusal.
        TestSupport::CLogRecorder log;
        CSceneImage image;
        EXPECT_FALSE(image.Install(layout.bytes, "bad.ds2")) << c.name;
        ASSERT_EQ(log.Messages().size(), 1u) << c.name;
        // rfind with start 0 returns 0 only when the message begins with the prefix.
        EXPECT_EQ(log.Messages()[0].rfind("Scene file bad.ds2 is damaged: ", 0), 0u) << log.Messages()[0];
        EXPECT_NE(log.Messages()[0].find(c.reason), std::string::npos) << c.name << ": " << log.Messages()[0];
        // A refused install leaves no root, the same as an image that was never installed.
        EXPECT_FALSE(image.Root()) << c.name;
    }
}

// After the edits, no node names mesh 0, yet slot 0 is still checked because it lies below slot 1,
// which is named.
TEST(SceneHostile, UnreferencedMeshSlotsBelowTheHighestAreChecked)
{
    // Model "Lid" names meshes 1 and 0; point the box at mesh 1 only and break slot 0.
    Layout layout = SampleLayout();
    CSceneImage image;
    const size_t lidMeshes = Target(layout.bytes, layout.lid + NodeRec::kMeshes);
    // Lid keeps only its first mesh entry, which is mesh 1.
    SetU32(layout.bytes, layout.lid + NodeRec::kMeshCount, 1);
    // Box's single mesh entry changes from 0 to 1.
    SetU32(layout.bytes, Target(layout.bytes, layout.box + NodeRec::kMeshes), 1);
    ASSERT_EQ(GetU32(layout.bytes, lidMeshes), 1u);
    const size_t table = Target(layout.bytes, Header::kMeshTable);
    // Slot 0 of the mesh table gets an offset that lands far outside the image.
    SetU32(layout.bytes, table, 0x7FFFFFF0);
    EXPECT_FALSE(image.Install(layout.bytes, "slot.ds2"));
    // An empty slot is fine and reads as no mesh.
    SetU32(layout.bytes, table, 0);
    ASSERT_TRUE(image.Install(layout.bytes, "slot.ds2"));
    EXPECT_FALSE(image.Mesh(0));
    EXPECT_TRUE(image.Mesh(1));
}

TEST(SceneHostile, NodeTreeDepthIsCapped)
{
    CSceneImage image;
    // A chain exactly kMaxNodeDepth deep is accepted, and each level is one node.
    EXPECT_TRUE(image.Install(Chain(kMaxNodeDepth), "deep.ds2"));
    EXPECT_EQ(image.NodeCount(), kMaxNodeDepth);
    // One level deeper is refused, and the reason names the cap of 256.
    const SceneCheckResult result = SceneCheckImage(Chain(kMaxNodeDepth + 1).data(), Chain(kMaxNodeDepth + 1).size());
    EXPECT_EQ(result.status, ESceneCheck::Damaged);
    EXPECT_NE(result.reason.find("deeper than 256 levels"), std::string::npos) << result.reason;
}

TEST(SceneHostile, HeaderOnlyFilesAndShortFiles)
{
    // Chain(0) is a bare header whose root offset and all counts are 0.
    const std::vector<uint8_t> header = Chain(0);
    EXPECT_EQ(SceneCheckImage(header.data(), header.size()).status, ESceneCheck::Ok);
    // Seven bytes hold the signature but not the whole header, so the result is Damaged rather
    // than BadSignature.
    EXPECT_EQ(SceneCheckImage(header.data(), 7).status, ESceneCheck::Damaged);
    EXPECT_EQ(SceneCheckImage(header.data(), 3).status, ESceneCheck::BadSignature);
    // A null pointer with size 0 is treated like any image under 4 bytes.
    EXPECT_EQ(SceneCheckImage(nullptr, 0).status, ESceneCheck::BadSignature);
}
