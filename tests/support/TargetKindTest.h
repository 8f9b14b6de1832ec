#pragma once
// A fixture for one kind of target on the NULL driver: the game's camera, the recording sound
// engine, and make(seed) to build a target after seeding rand(); all are deleted at the end.
#include "TestDevices.h"
#include "RecordingSoundEngine.h"

#include <cstdlib>
#include <vector>

namespace testsupport {

template <typename Kind>
class TargetKindTest : public NullDeviceTest {
protected:
    explicit TargetKindTest(const char* meshName) : meshName_(meshName) {}

    void SetUp() override {
        NullDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        smgr->addCameraSceneNode(nullptr, kEye, irr::core::vector3df(0, 4, 0));
        mesh = smgr->getMesh(meshName_);
        ASSERT_NE(mesh, nullptr) << meshName_;
    }
    void TearDown() override {
        for (Kind* target : made)
            delete target;
        NullDeviceTest::TearDown();
    }
    Kind* make(unsigned seed) {
        srand(seed);
        made.push_back(new Kind(device, &sound));
        return made.back();
    }

    const irr::core::vector3df kEye{0, 1, 10}; // the game's camera
    sound::RecordingSoundEngine sound;
    std::vector<Kind*> made;                   // deleted by TearDown
    irr::scene::IAnimatedMesh* mesh = nullptr; // the kind's mesh

private:
    const char* meshName_;
};

} // namespace testsupport
