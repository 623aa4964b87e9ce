// CFxModelNode: the base of the scene-effect nodes that show one model drawn
// with one material (particle field and flow, path deform, spline grow): it
// owns both, puts the model into the draw list on Attach and takes it out on
// Detach. The water, with its grid of chunk models, does not use it.
#pragma once

#include <cstdint>
#include <string_view>

#include "Scene/SceneGraphNode.h"

namespace Gr {
class IDevice;
class IGeometry;
class IMaterial;
class IModel;
}

class CFxModelNode : public NScene::CGeometryNode {
public:
    ~CFxModelNode() override;

    void Attach(Gr::IArea* area) override;
    void Detach() override;

    Gr::IMaterial* GetMaterial() const { return m_material; }
    Gr::IModel* GetModel() const { return m_model; }
    Gr::IGeometry* GetGeometry() const { return m_geometry; }

protected:
    explicit CFxModelNode(std::string_view name) : CGeometryNode(name) {}
    // Takes one reference on material (which may be null).
    void AdoptMaterial(Gr::IMaterial* material);
    // Creates the node's own geometry and a one-part model of it with the material.
    void MakeSingleModel(Gr::IDevice& device, const int32_t* elements, uint32_t geometryFlags);

    Gr::IMaterial* m_material = nullptr;  // one reference
    Gr::IModel* m_model = nullptr;        // one reference
    Gr::IGeometry* m_geometry = nullptr;  // one reference, when the node has a geometry of its own
};
