#pragma once
// A canvas fixture for labels drawn through ZorvanText: the raster sizes shared per font are
// cleared around each test, so one test's scaled labels never raise another's.
#include "src/text/ZorvanTextRenderer.h"
#include "tests/support/ui/CanvasFixture.h"

namespace zorvan::test {

class SharpTextFixture : public CanvasFixture {
protected:
    void SetUp() override {
        ZorvanTextRenderer::ResetSharedState();
        CanvasFixture::SetUp();
    }
    void TearDown() override {
        CanvasFixture::TearDown();
        ZorvanTextRenderer::ResetSharedState();
    }
};

}  // namespace zorvan::test
