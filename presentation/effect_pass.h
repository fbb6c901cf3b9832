#pragma once
// Opening the translucent pass on the 3D device: the scene, the effect material and texture,
// source-alpha blending, the colour key and the decal-alpha texture blend, in that order.
class Direct3DDevice;

enum class FillModeState { Set, Left };

// BeginScene and the pass's states. The effects and the ending set the fill mode too; the
// enemies' and the bullets' passes leave it as it stands.
void _openeffectpass(Direct3DDevice* device, FillModeState fillMode);
