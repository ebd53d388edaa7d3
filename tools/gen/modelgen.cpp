// Writes the binary model files (.mds skeleton, .mdm meshes, .mda
// animations) from a text description. Usage: modelgen <description> <outdir>
//
// Description lines ('#' starts a comment):
//   skeleton <file.mds>
//   bone <name> <parent|-> [x y z]          rest position relative to the parent
//   meshes <file.mdm>
//   box <surface> <bone> <sx> <sy> <sz>     a box centred on the bone
//   animation <file.mda> frames <n> [move dx dy dz] [swing <bone> <degrees>]...
//             [turn <bone> <x|y|z> <degrees>]... [shift <bone> dx dy dz]... [nobounds]
// An animation keeps every bone at its rest pose; "move" carries the root by
// (dx, dy, dz) per frame, "swing" turns a bone about z by degrees × sin of
// the frame's phase, "turn" and "shift" turn a bone about an axis and carry
// it evenly from its rest pose at the first frame to the full amount at the
// last (at once for one frame): a fall, and the pose it ends in.
#include "engine/core/MathUtil.h"
#include "engine/files/AtomicWrite.h"
#include "engine/files/WholeFile.h"
#include "engine/resources/AnimationResource.h"
#include "engine/resources/MeshSetResource.h"
#include "engine/resources/SkeletonResource.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Far more than any animation needs; keeps a typo from asking for gigabytes.
constexpr int kMaxFrames = 100000;

// One bone of the skeleton. `parent` indexes `Description::bones`, or is -1 for a root written as
// "-". A parent always sits before its child, because readDescription only finds bones already
// defined. `rest` is the position relative to the parent.
struct BoneDesc {
    std::string name;
    int parent = -1;
    Vec3 rest;
};

// `size` holds full edge lengths: the corners lie at ±0.5 × size around the bone's point.
// `surface` is handed to the mesh unchanged.
struct BoxDesc {
    int surface = 0;
    int bone = 0;
    Vec3 size;
};

// `degrees` is an amplitude: the bone's angle about z at a frame is degrees × sin(phase), so it
// swings back and forth over the animation.
struct Swing {
    int bone = 0;
    float degrees = 0;
};

// `axis` is a unit vector along x, y or z. `degrees` is the full angle, which the bone reaches at
// the last frame.
struct Turn {
    int bone = 0;
    Vec3 axis;
    float degrees = 0;
};

// `by` is added to the bone's rest position, scaled by the frame's ramp from 0 to 1.
struct Shift {
    int bone = 0;
    Vec3 by;
};

// `frames` stays 1 unless given. `bounds` is cleared by "nobounds", which leaves the animation's
// frames without bounds.
struct AnimDesc {
    std::string file;
    int frames = 1;
    Vec3 move;
    std::vector<Swing> swings;
    std::vector<Turn> turns;
    std::vector<Shift> shifts;
    bool bounds = true;
};

// A file name stays empty when its keyword never appears, and main then writes no such file. A
// repeated "skeleton" or "meshes" line keeps the last name.
struct Description {
    std::string skeletonFile;
    std::string meshesFile;
    std::vector<BoneDesc> bones;
    std::vector<BoxDesc> boxes;
    std::vector<AnimDesc> anims;
};

// Linear search that returns the first bone with the name, so a duplicate name always resolves to
// the earlier bone. Returns -1 when no bone has the name.
int findBone(const Description& d, const std::string& name)
{
    for (size_t i = 0; i < d.bones.size(); ++i) {
        if (d.bones[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool fail(const std::string& file, int line, const std::string& what)
{
    std::fprintf(stderr, "%s:%d: %s\n", file.c_str(), line, what.c_str());
    return false;
}

// Stops at the first bad line and returns false, leaving `d` partly filled. Bones and boxes may
// only name bones from earlier lines.
bool readDescription(const std::string& path, Description& d)
{
    std::string whole;
    if (readWholeFile(path, whole) != WholeFileResult::Read) {
        return fail(path, 0, "cannot read");
    }
    std::istringstream in(whole);
    std::string text;
    int lineNo = 0;
    while (std::getline(in, text)) {
        ++lineNo;
        // A '#' anywhere cuts off the rest of the line, including a '#' inside a would-be name.
        if (size_t hash = text.find('#'); hash != std::string::npos) {
            text.resize(hash);
        }
        std::istringstream line(text);
        std::string key;
        // Blank lines and lines holding only a comment read no key and are skipped.
        if (!(line >> key)) {
            continue;
        }
        if (key == "skeleton") {
            if (!(line >> d.skeletonFile)) {
                return fail(path, lineNo, "skeleton needs a file name");
            }
        } else if (key == "meshes") {
            if (!(line >> d.meshesFile)) {
                return fail(path, lineNo, "meshes needs a file name");
            }
        } else if (key == "bone") {
            BoneDesc b;
            std::string parent;
            if (!(line >> b.name >> parent)) {
                return fail(path, lineNo, "bone needs a name and a parent");
            }
            if (parent != "-") {
                b.parent = findBone(d, parent);
                if (b.parent < 0) {
                    return fail(path, lineNo, "parent bone " + parent + " is not defined before");
                }
            }
            std::string extra;
            // Once spaces are skipped, anything left must be exactly three numbers. For example,
            // "bone a - 1 2" fails the read, and "bone a - 1 2 3 4" fails because `extra` reads
            // "4". With nothing left, `rest` keeps its default.
            if (!(line >> std::ws).eof() && (!(line >> b.rest.x >> b.rest.y >> b.rest.z) || line >> extra)) {
                return fail(path, lineNo, "bone rest position needs three numbers");
            }
            d.bones.push_back(b);
        } else if (key == "box") {
            BoxDesc b;
            std::string bone;
            if (!(line >> b.surface >> bone >> b.size.x >> b.size.y >> b.size.z)) {
                return fail(path, lineNo, "box needs surface, bone and three sizes");
            }
            b.bone = findBone(d, bone);
            if (b.bone < 0) {
                return fail(path, lineNo, "unknown bone " + bone);
            }
            d.boxes.push_back(b);
        } else if (key == "animation") {
            AnimDesc a;
            std::string word;
            if (!(line >> a.file)) {
                return fail(path, lineNo, "animation needs a file name");
            }
            // Words come in any order. A repeated "frames" or "move" overrides the earlier one,
            // while each "swing", "turn" and "shift" adds another entry.
            while (line >> word) {
                bool ok = true;
                if (word == "frames") {
                    ok = static_cast<bool>(line >> a.frames);
                } else if (word == "move") {
                    ok = static_cast<bool>(line >> a.move.x >> a.move.y >> a.move.z);
                } else if (word == "swing" || word == "turn" || word == "shift") {
                    std::string bone;
                    ok = static_cast<bool>(line >> bone);
                    // When the bone name could not be read, `index` is -1 but `ok` is false, so
                    // the check at the end of the loop reports the line.
                    const int index = findBone(d, bone);
                    if (ok && index < 0) {
                        return fail(path, lineNo, "unknown bone " + bone);
                    }
                    if (word == "swing") {
                        Swing swing{index, 0};
                        ok = ok && static_cast<bool>(line >> swing.degrees);
                        a.swings.push_back(swing);
                    } else if (word == "turn") {
                        Turn turn{index, Vec3(), 0};
                        std::string axis;
                        ok = ok && static_cast<bool>(line >> axis >> turn.degrees);
                        if (ok && axis != "x" && axis != "y" && axis != "z") {
                            return fail(path, lineNo, "turn needs the axis x, y or z, not " + axis);
                        }
                        // Builds the unit axis, for example (0, 1, 0) for "y".
                        turn.axis = Vec3(axis == "x" ? 1.0f : 0.0f, axis == "y" ? 1.0f : 0.0f,
                                         axis == "z" ? 1.0f : 0.0f);
                        a.turns.push_back(turn);
                    } else {
                        Shift shift{index, Vec3()};
                        ok = ok && static_cast<bool>(line >> shift.by.x >> shift.by.y >> shift.by.z);
                        a.shifts.push_back(shift);
                    }
                } else if (word == "nobounds") {
                    a.bounds = false;
                } else {
                    return fail(path, lineNo, "unknown animation word " + word);
                }
                if (!ok) {
                    return fail(path, lineNo, "animation " + word + " has a missing or bad value");
                }
            }
            // Checked only after the whole line has been read, so "frames" may come anywhere in
            // it. A count of 0 or below is rejected, as is one above kMaxFrames.
            if (a.frames < 1 || a.frames > kMaxFrames) {
                return fail(path, lineNo, "animation needs 1 to " + std::to_string(kMaxFrames) + " frames");
            }
            d.anims.push_back(a);
        } else {
            return fail(path, lineNo, "unknown keyword " + key);
        }
    }
    // At least one bone is required: makeAnimation treats bone 0 as the one "move" carries and
    // reads `at[0]` for the bounds.
    if (d.bones.empty()) {
        return fail(path, lineNo, "no bones");
    }
    return true;
}

// A new file replaces the old in one rename, so a reader never sees half of it.
bool writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::string_view contents(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return writeFileAtomically(path.string(), contents);
}

// Corner i takes its signs from its bits: bit 0 sets x, bit 1 sets y, bit 2 sets z. For example, i
// = 5 (binary 101) gives (+0.5, -0.5, +0.5). Each vertex has exactly one weight, with the same
// index i and weight 1, placed at the corner scaled by the size relative to the bone. The normal
// points along the corner's diagonal.
Mesh makeBox(const BoxDesc& box)
{
    Mesh mesh;
    mesh.surface = box.surface;
    for (int i = 0; i < 8; ++i) {
        Vec3 corner((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f);
        Vec3 normal = corner;
        vec3Normalize(normal);
        MeshVertex v;
        v.u = (i & 1) ? 1.0f : 0.0f;
        v.v = (i & 2) ? 1.0f : 0.0f;
        v.nx = normal.x;
        v.ny = normal.y;
        v.nz = normal.z;
        v.firstWeight = static_cast<uint32_t>(i);
        v.weightCount = 1;
        mesh.vertices.push_back(v);
        MeshWeight w;
        w.bone = box.bone;
        w.ox = corner.x * box.size.x;
        w.oy = corner.y * box.size.y;
        w.oz = corner.z * box.size.z;
        w.weight = 1.0f;
        mesh.weights.push_back(w);
    }
    // Two triangles per side, over corner indices: 0–3 form the low-z side, 4–7 the high-z side,
    // and the remaining pairs cover the y and x sides.
    static const uint32_t faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                          {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    for (const auto& f : faces) {
        mesh.triangles.insert(mesh.triangles.end(), f, f + 3);
    }
    return mesh;
}

// Unit quaternion for the rotation: sin of half the angle times the axis, then cos of half the
// angle. For example, 90° about z gives (0, 0, 0.7071, 0.7071). The axis must be unit length.
Quaternion aboutAxis(const Vec3& axis, float degrees)
{
    const float half = degToRad(degrees) / 2;
    const float s = std::sin(half);
    return Quaternion(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
}

std::vector<uint8_t> makeAnimation(const Description& d, const AnimDesc& a)
{
    AnimationResource anim;
    int bones = static_cast<int>(d.bones.size());
    anim.setSize(a.frames, bones);
    for (int f = 0; f < a.frames; ++f) {
        // With 4 frames the phase runs 0, π/2, π, 3π/2, so a swing is 0, +deg, 0, -deg and the
        // loop closes without repeating frame 0. With 1 frame the phase is 0 and a swing has no
        // effect. The ramp for 5 frames is 0, 0.25, 0.5, 0.75, 1.
        float phase = a.frames > 1 ? 2.0f * kPi * f / a.frames : 0.0f;
        // How far a turn or a shift has come.
        float ramp = a.frames > 1 ? static_cast<float>(f) / static_cast<float>(a.frames - 1) : 1.0f;
        std::vector<AnimationKey> keys(static_cast<size_t>(bones));
        for (int b = 0; b < bones; ++b) {
            AnimationKey& k = keys[static_cast<size_t>(b)];
            k.position = d.bones[b].rest;
            // Only bone 0 travels, by move × frame index. For example, "move 0 0 0.1" puts frame 3
            // at rest + (0, 0, 0.3).
            if (b == 0) {
                k.position += a.move * static_cast<float>(f);
            }
            for (const Shift& shift : a.shifts) {
                if (shift.bone == b) {
                    k.position += shift.by * ramp;
                }
            }
            for (const Swing& swing : a.swings) {
                if (swing.bone == b) {
                    // All swings of a bone are applied in the order given, then all its turns.
                    k.rotation = quaternionMultiply(
                        k.rotation, aboutAxis(Vec3(0, 0, 1), swing.degrees * std::sin(phase)));
                }
            }
            for (const Turn& turn : a.turns) {
                if (turn.bone == b) {
                    k.rotation = quaternionMultiply(k.rotation, aboutAxis(turn.axis, turn.degrees * ramp));
                }
            }
            anim.setKey(f, b, k);
        }
        if (!a.bounds) {
            continue;
        }
        // The posed boxes' extent: each bone placed as the renderer places
        // it (parents come before their children).
        std::vector<Vec3> at(static_cast<size_t>(bones));
        std::vector<Quaternion> turned(static_cast<size_t>(bones));
        // Each bone's placement is its parent's placement plus its own position turned by the
        // parent's accumulated rotation. Its rotation is the parent's rotation times its own. This
        // relies on parents being filled in first.
        for (int b = 0; b < bones; ++b) {
            const AnimationKey& k = keys[static_cast<size_t>(b)];
            const int parent = d.bones[b].parent;
            const Vec3 base = parent >= 0 ? at[static_cast<size_t>(parent)] : Vec3();
            const Quaternion q = parent >= 0 ? turned[static_cast<size_t>(parent)] : Quaternion();
            at[static_cast<size_t>(b)] = base + transformVectorByMatrix(k.position, quaternionToMatrix(q));
            turned[static_cast<size_t>(b)] = quaternionMultiply(q, k.rotation);
        }
        // The root's point: a first bone that bears nothing (no box, no bone
        // under it) carries only a walk's travel, and the figure's own root
        // stands in for it.
        size_t rootBone = 0;
        // True when no box hangs on the bone and no bone names it as parent.
        const auto bare = [&d](int b) {
            return std::none_of(d.boxes.begin(), d.boxes.end(),
                                [b](const BoxDesc& x) { return x.bone == b; }) &&
                   std::none_of(d.bones.begin(), d.bones.end(),
                                [b](const BoneDesc& x) { return x.parent == b; });
        };
        // For example, with bones "walk -" and "hips -" and every box under hips, the bounds
        // centre on hips. When no later root exists, bone 0 stays.
        if (bones > 1 && bare(0)) {
            for (int b = 1; b < bones; ++b) {
                if (d.bones[static_cast<size_t>(b)].parent < 0) {
                    rootBone = static_cast<size_t>(b);
                    break;
                }
            }
        }
        // `at` is empty only without bones, which readDescription rejects.
        Vec3 root = at.empty() ? Vec3() : at[rootBone];
        // The bounds start as a box around the root point, from -0.5 to 0.5 in x and y and from 0
        // to 0.5 in z. This keeps them from being empty when there are no boxes.
        Vec3 lo = root + Vec3(-0.5f, -0.5f, 0.0f), hi = root + Vec3(0.5f, 0.5f, 0.5f);
        for (const auto& box : d.boxes) {
            // Each box corner, as in makeBox, is turned by its bone's accumulated rotation and
            // placed at the bone's point.
            const Matrix3 turn = quaternionToMatrix(turned[static_cast<size_t>(box.bone)]);
            for (int i = 0; i < 8; ++i) {
                Vec3 corner(((i & 1) ? 0.5f : -0.5f) * box.size.x, ((i & 2) ? 0.5f : -0.5f) * box.size.y,
                            ((i & 4) ? 0.5f : -0.5f) * box.size.z);
                Vec3 p = at[static_cast<size_t>(box.bone)] + transformVectorByMatrix(corner, turn);
                lo = Vec3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
                hi = Vec3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
            }
        }
        AnimationResource::Bounds bounds;
        bounds.min = lo;
        bounds.max = hi;
        // Half the diagonal. For the starting box, lo (-0.5, -0.5, 0) and hi (0.5, 0.5, 0.5) give
        // a diagonal of 1.5, so the radius is 0.75.
        bounds.radius = (hi - lo).length() / 2;
        anim.setBounds(f, bounds);
    }
    return anim.serialize();
}

} // namespace

// Exits with 2 on wrong arguments, and with 1 when the description is bad or any file fails to be
// written.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <description> <outdir>\n", argv[0]);
        return 2;
    }
    Description d;
    if (!readDescription(argv[1], d)) {
        return 1;
    }
    std::filesystem::path out(argv[2]);
    std::error_code ec;
    // The error-code form does not throw. A directory that cannot be made shows up as failed
    // writes below.
    std::filesystem::create_directories(out, ec);
    bool ok = true;
    if (!d.skeletonFile.empty()) {
        SkeletonResource skeleton;
        for (const auto& b : d.bones) {
            // Bones are stored in description order with their parent indices, so the indices
            // match those used by boxes and animations.
            skeleton.bones().push_back({b.name, b.parent});
        }
        // The write is evaluated before `ok`, so every file is still attempted after an earlier
        // write fails.
        ok = writeFile(out / d.skeletonFile, skeleton.serialize()) && ok;
    }
    if (!d.meshesFile.empty()) {
        MeshSetResource meshes;
        for (const auto& box : d.boxes) {
            // One mesh per box, in description order.
            meshes.meshes().push_back(makeBox(box));
        }
        ok = writeFile(out / d.meshesFile, meshes.serialize()) && ok;
    }
    for (const auto& a : d.anims) {
        ok = writeFile(out / a.file, makeAnimation(d, a)) && ok;
    }
    return ok ? 0 : 1;
}
