#!/usr/bin/env python3
"""Builds the demo project's content with the editor's own tools, over HTTP, on a running host.

    ./orvane serve --port 18790 &      # on a copy of Samples/DemoProject that holds BP_Door, BP_Hero, the skeleton
                                       # and the lamp's mesh
    Samples/BuildDemoContent.py 18790  # then copy the copy's Content/ back

Everything is made by the tools except the skeleton (SK_Hero_Skeleton) and the lamp's static mesh (SM_Lamp, one
material slot "Shade" showing M_Glow), which no tool creates (the editor imports meshes): they are plain packages.
Assets the tools leave unsaved (materials, structs, enums, interfaces) are saved at the end with manage_asset, as a
user would press Save. Any failed call stops the script.
"""
import json
import os
import sys
import urllib.request

PORT = int(sys.argv[1]) if len(sys.argv) > 1 else 18790
TOKEN = open(os.path.expanduser("~/.orvane/server_token")).read().strip()


def call(route, body):
    request = urllib.request.Request(f"http://127.0.0.1:{PORT}/api/v1/{route}", data=json.dumps(body).encode(),
                                     headers={"X-Orvane-Token": TOKEN, "Content-Type": "application/json"})
    answer = json.loads(urllib.request.urlopen(request).read())
    data = answer.get("data") or {}
    failed = [r for key in ("results", "operations", "parameters") for r in data.get(key, []) if isinstance(r, dict) and r.get("success") is False]
    if not answer.get("success") or failed or data.get("success") is False:
        sys.exit(f"{route} {json.dumps(body)[:300]}\n-> {json.dumps(answer)[:1500]}")
    return data


SKELETON = "/Game/Characters/SK_Hero_Skeleton"
ANIM = "/Game/Characters/Animations"

# Types
call("create_asset", {"asset_type": "UserDefinedStruct", "name": "S_ItemData", "path": "/Game/Data",
                      "fields": [{"name": "Name", "type": "string"}, {"name": "Weight", "type": "float"}, {"name": "Count", "type": "int"}]})
call("create_asset", {"asset_type": "UserDefinedEnum", "name": "E_LampMode", "path": "/Game/Data", "entries": ["Off", "Steady", "Flicker"]})

# An interface and an actor Blueprint with components, variables, a function, a macro, a dispatcher and the interface
call("create_asset", {"asset_type": "Blueprint", "name": "BPI_Switchable", "path": "/Game/Blueprints", "blueprint_type": "interface"})
call("manage_blueprint", {"blueprint": "/Game/Blueprints/BPI_Switchable", "operations": [{"action": "add_function", "name": "Switch"}]})
lamp = "/Game/Blueprints/BP_Lamp"
call("create_asset", {"asset_type": "Blueprint", "name": "BP_Lamp", "path": "/Game/Blueprints", "parent_class": "Actor"})
call("manage_blueprint", {"blueprint": lamp, "operations": [
    {"action": "add_variable", "name": "Brightness", "type": "float", "default_value": "2.5", "category": "Light"},
    {"action": "add_variable", "name": "Mode", "type": "enum:/Game/Data/E_LampMode.E_LampMode"},
    {"action": "add_variable", "name": "Spare", "type": "struct:/Game/Data/S_ItemData.S_ItemData"},
    {"action": "add_function", "name": "TurnOn"},
    {"action": "add_function_param", "function": "TurnOn", "param_name": "bFade", "type": "bool"},
    {"action": "add_macro", "name": "Flicker"},
    {"action": "add_event_dispatcher", "name": "OnSwitched"},
    {"action": "add_interface", "interface": "/Game/Blueprints/BPI_Switchable"}]})
call("manage_components", {"blueprint": lamp, "operations": [
    {"action": "add_component", "name": "Base", "class": "StaticMeshComponent"},
    {"action": "add_component", "name": "Bulb", "class": "PointLightComponent", "parent": "Base"},
    {"action": "set_component_property", "name": "Bulb", "property": "Intensity", "value": "5000"}]})
printed = call("insert_node", {"blueprint": lamp, "node": "Print String", "connect_from": {"node": "K2Node_Event_0", "pin": "then"}})
call("insert_node", {"blueprint": lamp, "node": "Delay", "connect_from": {"node": printed["node_name"], "pin": "then"}})

# Animation: sequences, a blend space, a montage and an Anim Blueprint with a state machine
for name in ("A_Idle", "A_Walk", "A_Run", "A_Wave"):
    call("create_asset", {"asset_type": "AnimSequence", "name": name, "path": ANIM, "skeleton": SKELETON})
call("create_asset", {"asset_type": "BlendSpace1D", "name": "BS_Locomotion", "path": ANIM, "skeleton": SKELETON})
call("manage_animation", {"asset": f"{ANIM}/BS_Locomotion", "operations": [
    {"action": "set_axis", "axis": 0, "name": "Speed", "min": 0, "max": 600},
    {"action": "add_sample", "animation": f"{ANIM}/A_Idle", "x": 0},
    {"action": "add_sample", "animation": f"{ANIM}/A_Walk", "x": 250},
    {"action": "add_sample", "animation": f"{ANIM}/A_Run", "x": 600}]})
call("create_asset", {"asset_type": "AnimMontage", "name": "AM_Wave", "path": ANIM, "skeleton": SKELETON, "source_animation": f"{ANIM}/A_Wave"})
abp = "/Game/Characters/ABP_Hero"
call("create_asset", {"asset_type": "AnimBlueprint", "name": "ABP_Hero", "path": "/Game/Characters", "skeleton": SKELETON})
call("manage_state_machine", {"blueprint": abp, "operations": [
    {"action": "add_state_machine", "name": "Locomotion"},
    {"action": "add_state", "state_machine": "Locomotion", "name": "Idle"},
    {"action": "add_state", "state_machine": "Locomotion", "name": "Move"},
    {"action": "add_state", "state_machine": "Locomotion", "name": "Wave"},
    {"action": "add_transition", "state_machine": "Locomotion", "from": "Idle", "to": "Move"},
    {"action": "add_transition", "state_machine": "Locomotion", "from": "Move", "to": "Idle"},
    {"action": "add_state_alias", "state_machine": "Locomotion", "name": "Grounded", "aliased_states": ["Idle", "Move"]},
    {"action": "add_transition", "state_machine": "Locomotion", "from": "Grounded", "to": "Wave"},
    {"action": "set_entry_state", "state_machine": "Locomotion", "state": "Idle"}]})
call("edit_graph", {"blueprint": abp, "graph": "AnimGraph", "operations": [
    {"action": "connect", "source_node": "AnimGraphNode_StateMachine_0", "source_pin": "Pose", "target_node": "AnimGraphNode_Root_0", "target_pin": "Result"}]})

# A material with parameters and an instance of it
glow = "/Game/Materials/M_Glow"
call("create_asset", {"asset_type": "Material", "name": "M_Glow", "path": "/Game/Materials"})
ids = [call("create_material_expression", {"material": glow, **node})["id"] for node in (
    {"node": "VectorParameter", "parameter_name": "Tint", "pos_x": -600, "pos_y": 0},
    {"node": "ScalarParameter", "parameter_name": "Strength", "pos_x": -600, "pos_y": 200},
    {"node": "Multiply", "pos_x": -300, "pos_y": 100})]
call("edit_material", {"material": glow, "operations": [
    {"action": "connect", "from_node": ids[0], "to_node": ids[2], "to_input": "A"},
    {"action": "connect", "from_node": ids[1], "to_node": ids[2], "to_input": "B"},
    {"action": "connect", "from_node": ids[2], "to_property": "EmissiveColor"},
    {"action": "set_property", "node": ids[1], "property": "DefaultValue", "value": "4.0"}]})
call("create_material_instance", {"name": "MI_Glow_Red", "path": "/Game/Materials", "parent": glow})
call("set_material_instance_parameter", {"instance": "/Game/Materials/MI_Glow_Red", "parameters": [
    {"name": "Strength", "type": "scalar", "value": 8}, {"name": "Tint", "type": "vector", "value": [1, 0, 0, 1]}]})

# The lamp's base shows the lamp mesh, whose one material slot the material can be put on
call("manage_components", {"blueprint": lamp, "operations": [
    {"action": "set_component_property", "name": "Base", "property": "StaticMesh", "value": "/Game/Meshes/SM_Lamp.SM_Lamp"}]})

# A widget Blueprint with a nested tree
call("create_asset", {"asset_type": "WidgetBlueprint", "name": "WBP_Hud", "path": "/Game/UI"})
call("edit_widget", {"widget": "/Game/UI/WBP_Hud", "operations": [
    {"action": "add_widget", "class": "VerticalBox", "name": "Column", "parent": "CanvasPanel_0"},
    {"action": "add_widget", "class": "TextBlock", "name": "Title", "parent": "Column", "properties": {"Text": "Health"}},
    {"action": "add_widget", "class": "HorizontalBox", "name": "Buttons", "parent": "Column"},
    {"action": "add_widget", "class": "Button", "name": "Retry", "parent": "Buttons"},
    {"action": "add_widget", "class": "TextBlock", "name": "RetryLabel", "parent": "Retry", "properties": {"Text": "Retry"}}]})

for asset in ("/Game/Data/S_ItemData", "/Game/Data/E_LampMode", "/Game/Blueprints/BPI_Switchable", lamp, glow,
              "/Game/Materials/MI_Glow_Red", "/Game/UI/WBP_Hud", abp):
    call("manage_asset", {"action": "save", "asset_path": asset})
print("demo content built")
