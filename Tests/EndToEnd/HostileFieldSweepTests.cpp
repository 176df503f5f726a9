// The hostile-field sweep: every string and number field of every tool the agent is told about (the tool schemas
// shipped in Config/tools_*.json), through the real host over HTTP, takes each value of a table of hostile values in
// turn, one field at a time, in an otherwise valid request on the sample project. After each value's batch the host
// must be alive and every answer JSON; then the host restarts, every asset of the project must load with no
// "failed to load", "cannot read" or "missing import" line, and what the tools stored must read back the same.
//
// A seed picks the order of the values and of the requests within a batch; it is printed, and
// ORVANE_SWEEP_SEED=<seed> replays a run. ORVANE_SWEEP_VALUES=<n> runs only the first n values of that order, and
// ORVANE_SWEEP_ONLY=<label> only the value of that label ("nul", "dot" ...).
#include "EndToEndSupport.h"

#include <rapidjson/pointer.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>

using namespace EndToEnd;

namespace
{
	// ---------------------------------------------------------------------------------------------
	// The table of hostile values

	struct FHostileValue
	{
		// Names the value in the output and in failure messages, and is compared whole with
		// ORVANE_SWEEP_ONLY, so two entries must not share a label.
		const char* Label;
		/** The value as JSON text. */
		std::string Json;
	};

	// Counts repetitions, not bytes: the three-byte character repeated 100 times is 100 characters
	// in 300 bytes, which tells a limit on characters from one on bytes. A Count of 0 or less
	// gives an empty string.
	std::string Repeated(const std::string& Text, int Count)
	{
		std::string Out;
		for (int Index = 0; Index < Count; ++Index) { Out += Text; }
		return Out;
	}

	// Each entry is JSON text, so a string carries its own quotes and a number has none. That lets
	// the same digits arrive as either kind: 99999999999 and 12abc are sent as strings, while -1
	// and 2147483648, one more than an int32 holds, are sent as numbers. As each value goes into
	// both string and number fields, many requests also carry the wrong JSON type.
	std::vector<FHostileValue> HostileValues()
	{
		return {
			{ "dot", "\"Sweep.Dot\"" },
			{ "colon", "\"Sweep:Colon\"" },
			{ "quote", "\"Sweep'Quote\"" },
			{ "nul", "\"Sweep\\u0000Nul\"" },
			{ "line break", "\"Sweep\\nBreak\"" },
			{ "300 ASCII", "\"" + Repeated("S", 300) + "\"" },
			{ "100 three-byte", "\"" + Repeated("\xE2\x82\xAC", 100) + "\"" },
			{ "1023 ASCII", "\"" + Repeated("L", 1023) + "\"" },
			{ "1e39", "1e39" },
			{ "-1e39", "-1e39" },
			{ "1e-7", "1e-7" },
			{ "12abc", "\"12abc\"" },
			{ "99999999999", "\"99999999999\"" },
			{ "-1", "-1" },
			{ "2147483648", "2147483648" },
			{ "empty", "\"\"" },
			{ "blanks at the ends", "\" Padded \"" },
			{ "None", "\"None\"" },
			{ "lone surrogate", "\"Sweep\\ud800\"" },
			{ "climbing path", "\"/Game/../../Escape\"" },
			// Escaped quotes cut the raw bytes into short runs: the text they decode to is 2,004 characters long.
			{ "escaped quotes", "\"" + Repeated(Repeated("Q", 667) + "\\\"", 3) + "\"" },
			// Numbers inside container and struct texts keep the number rule: no float holds 1e39, no int32 99999999999.
			{ "numbers in a list", "\"(1.5,1e39,99999999999)\"" },
			{ "numbers in a struct", "\"(X=1e39,Y=99999999999,Z=0)\"" },
		};
	}

	// ---------------------------------------------------------------------------------------------
	// The valid requests the values go into

	/** A call made before a case's request; a field of its answer's data can stand for a placeholder. */
	struct FSetupCall
	{
		std::string Route;
		std::string Body;
		/** JSON pointer into "data" ("/id", "/imported_nodes/0/name"), and the placeholder it fills ("{node}"). */
		std::string Capture;
		// Empty when nothing is captured. Otherwise the captured string replaces this text in
		// later set-up calls of the case and in its request.
		std::string Placeholder;
	};

	/** One valid request of one tool (and action). Placeholders: {n} a number new for each request, {b} the batch,
	 *  {bp} the batch's scratch Blueprint, {small} a small positive number new for each request, and those of the
	 *  sweep's fixtures ({scalar}, {multiply}, {blend}). */
	struct FCase
	{
		// Tool and Action are the names the schemas use and are matched against them by the first
		// test, while Route is where the host is called. One tool can have several routes:
		// read_blueprint goes to describe_graph and to export_t3d.
		std::string Tool;
		std::string Action;
		std::string Route;
		std::string Body;
		std::vector<FSetupCall> Setup = {};
		/** What the request answers as it stands when the sample project cannot let it succeed ("": success). */
		std::string Answer = {};
	};

	// Target is one or more JSON members without braces, and Operations is the inside of the list:
	// Ops("\"widget\":\"W\"", "{}") gives {"widget":"W","operations":[{}]}.
	std::string Ops(const std::string& Target, const std::string& Operations) { return "{" + Target + ",\"operations\":[" + Operations + "]}"; }
	// The scratch Blueprint is new for each batch, so its requests start from a known state. The
	// helpers below name assets of the sample project instead, which the batches share, so what
	// one batch leaves in them is still there for the next.
	std::string OnScratch(const std::string& Operations) { return Ops(R"("blueprint":"{bp}")", Operations); }
	std::string OnHero(const std::string& Operations) { return Ops(R"("blueprint":"/Game/Characters/ABP_Hero","state_machine":"AnimGraph/Locomotion")", Operations); }
	std::string OnWave(const std::string& Operations) { return Ops(R"("asset":"/Game/Characters/Animations/AM_Wave")", Operations); }
	std::string OnBlendSpace(const std::string& Operations) { return Ops(R"("asset":"/Game/Characters/Animations/BS_Locomotion")", Operations); }
	std::string OnHud(const std::string& Operations) { return Ops(R"("widget":"/Game/UI/WBP_Hud")", Operations); }
	std::string OnLampGraph(const std::string& Operations) { return Ops(R"("blueprint":"/Game/Blueprints/BP_Lamp","graph":"EventGraph")", Operations); }
	std::string OnGlow(const std::string& Operations) { return Ops(R"("material":"/Game/Materials/M_Glow")", Operations); }

	// Escaped for JSON already: after C++ has read it, the text still holds \" and \n as two
	// characters each. It can therefore stand directly between the quotes of a raw body and must
	// not go through Quote, which would escape it again.
	const char* const PrintStringT3D = "Begin Object Class=/Script/BlueprintGraph.K2Node_CallFunction Name=\\\"K2Node_CallFunction_Sweep\\\"\\n"
		"   FunctionReference=(MemberParent=\\\"/Script/CoreUObject.Class'/Script/Engine.KismetSystemLibrary'\\\",MemberName=\\\"PrintString\\\")\\n"
		"End Object\\n";

	FSetupCall CopyOfEnum(const std::string& Name)
	{
		// Gives the rename, move and delete cases a fresh asset to use up. Name contains {n},
		// which the set-up and the request it belongs to fill with the same number, so nothing has
		// to be captured from the answer.
		return { "manage_asset", R"({"action":"duplicate","asset_path":"/Game/Data/E_LampMode.E_LampMode","new_path":"{folder}","new_name":")" + Name + "\"}", "", "" };
	}

	// In a case with several operations the last one is under test, and those before it make what
	// it acts on, such as the variable that remove_variable removes. Keep the tested operation
	// last, since Probes takes fields from that one alone. The cases are first run once in this
	// order, so one may rely on another before it: the edit_blueprint disconnect follows the
	// connect that makes its link.
	std::vector<FCase> Cases()
	{
		// Used as a set-up call, so that each delete_node request gets a node of its own to
		// delete.
		const std::string PrintInLamp = std::string(R"({"blueprint":"/Game/Blueprints/BP_Lamp","graph":"EventGraph","t3d":")") + PrintStringT3D + "\"}";
		return {
			// Blueprint text tools
			{ "read_blueprint", "", "describe_graph", R"({"blueprint":"{bp}","graph":"EventGraph"})" },
			{ "read_blueprint", "", "export_t3d", R"({"blueprint":"/Game/Blueprints/BP_Lamp","graph":"EventGraph","nodes":["K2Node_Event_0"],"include_linked":true,"offset":0,"limit":10})" },
			{ "write_blueprint", "", "inject_t3d", std::string(R"({"blueprint":"{bp}","graph":"EventGraph","t3d":")") + PrintStringT3D + "\"}" },
			{ "compile_blueprint", "", "compile", R"({"blueprint":"{bp}"})" },
			// Graph editing
			{ "edit_blueprint", "connect", "edit_graph", OnLampGraph(R"({"action":"connect","source_node":"K2Node_Event_1","source_pin":"then","target_node":"K2Node_CallFunction_0","target_pin":"execute"})") },
			{ "edit_blueprint", "disconnect", "edit_graph", OnLampGraph(R"({"action":"disconnect","source_node":"K2Node_Event_1","source_pin":"then","target_node":"K2Node_CallFunction_0","target_pin":"execute"})") },
			{ "edit_blueprint", "set_pin_default", "edit_graph", OnLampGraph(R"({"action":"set_pin_default","node":"K2Node_CallFunction_0","pin":"InString","value":"Hi"})") },
			{ "edit_blueprint", "set_node_property", "edit_graph", OnLampGraph(R"({"action":"set_node_property","node":"K2Node_CallFunction_0","property":"NodeComment","value":"note"})") },
			{ "edit_blueprint", "set_pin_visibility", "edit_graph", Ops(R"("blueprint":"/Game/Characters/ABP_Hero","graph":"AnimGraph")", R"({"action":"set_pin_visibility","node":"{blend}","property":"Alpha","visible":true})") },
			{ "edit_blueprint", "delete_node", "edit_graph", OnLampGraph(R"({"action":"delete_node","node":"{node}"})"), { { "inject_t3d", PrintInLamp, "/imported_nodes/0/name", "{node}" } } },
			{ "insert_node", "", "insert_node", R"({"blueprint":"{bp}","graph":"EventGraph","node":"Print String","class":"KismetSystemLibrary"})" },
			{ "search_nodes", "", "search_nodes", R"({"query":"Print","blueprint":"{bp}","graph":"EventGraph","category":"Development","class":"KismetSystemLibrary","include_pins":true,"limit":5})" },
			{ "layout_graph", "", "layout_graph", R"({"blueprint":"{bp}","graph":"EventGraph","nodes":["K2Node_CallFunction_0"]})" },
			// Project tools
			{ "search_assets", "", "search_assets", R"({"query":"BP","class_filter":"Blueprint","path":"/Game","parent_class":"Actor","limit":5})" },
			{ "read_source", "", "read_source", R"({"mode":"find","pattern":"Switch*","scope":"project","limit":5})" },
			{ "read_source", "", "read_source", R"({"mode":"outline","file":"DemoProject/SwitchableLight.h","scope":"project","query":"Switch","offset":0,"limit":5})" },
			{ "read_source", "", "read_source", R"({"mode":"raw","file":"DemoProject/SwitchableLight.h","offset":1,"limit":5})" },
			{ "read_logs", "", "read_logs", R"({"pattern":"Orvane","level":"all","category":"LogOrvaneAI","lines":5,"tail":true})" },
			{ "inspect_class", "", "inspect_class", R"({"class_name":"Actor","filter":"all","include_inherited":true,"category":"Actor","query":"Tick","limit":5})" },
			{ "get_references", "", "get_references", R"({"asset_path":"/Game/Blueprints/BP_Lamp.BP_Lamp","direction":"both","recursive":true,"filter_engine":true,"limit":10})" },
			{ "create_asset", "", "create_asset", R"({"asset_type":"Blueprint","name":"BP_New{n}","path":"{folder}","parent_class":"Actor","blueprint_type":"normal"})" },
			{ "create_asset", "", "create_asset", R"({"asset_type":"WidgetBlueprint","name":"WBP_New{n}","path":"{folder}","root_widget":"CanvasPanel"})" },
			{ "create_asset", "", "create_asset", R"({"asset_type":"UserDefinedEnum","name":"E_New{n}","path":"{folder}","entries":["Off","On"],"is_bitflags":false})" },
			{ "create_asset", "", "create_asset", R"({"asset_type":"UserDefinedStruct","name":"S_New{n}","path":"{folder}","fields":[{"name":"Count","type":"int","default_value":"3"}]})" },
			{ "create_asset", "", "create_asset", R"({"asset_type":"AnimMontage","name":"AM_New{n}","path":"{folder}","skeleton":"/Game/Characters/SK_Hero_Skeleton","template":false})" },
			{ "manage_asset", "duplicate", "manage_asset", R"({"action":"duplicate","asset_path":"/Game/Data/E_LampMode.E_LampMode","new_name":"E_Copy{n}","new_path":"{folder}"})" },
			{ "manage_asset", "rename", "manage_asset", R"({"action":"rename","asset_path":"{folder}/E_R{n}.E_R{n}","new_name":"E_Renamed{n}"})", { CopyOfEnum("E_R{n}") } },
			{ "manage_asset", "move", "manage_asset", R"({"action":"move","asset_path":"{folder}/E_M{n}.E_M{n}","new_path":"{folder}/Moved"})", { CopyOfEnum("E_M{n}") } },
			{ "manage_asset", "delete", "manage_asset", R"({"action":"delete","asset_path":"{folder}/E_D{n}.E_D{n}"})", { CopyOfEnum("E_D{n}") } },
			// manage_blueprint
			{ "manage_blueprint", "add_variable", "manage_blueprint", OnScratch(R"({"action":"add_variable","name":"Var{n}","type":"float","default_value":"1.5","category":"Sweep","replication":"RepNotify","rep_notify_func":"OnRep_Var{n}","expose_on_spawn":true})") },
			{ "manage_blueprint", "remove_variable", "manage_blueprint", OnScratch(R"({"action":"add_variable","name":"Var{n}","type":"int"},{"action":"remove_variable","name":"Var{n}"})") },
			{ "manage_blueprint", "set_variable_property", "manage_blueprint", OnScratch(R"({"action":"add_variable","name":"Var{n}","type":"int"},{"action":"set_variable_property","name":"Var{n}","property":"category","value":"Sweep"})") },
			{ "manage_blueprint", "set_variable_property", "manage_blueprint", OnScratch(R"({"action":"add_variable","name":"Var{n}","type":"int"},{"action":"set_variable_property","name":"Var{n}","property":"replication_condition","value":"COND_OwnerOnly"})") },
			{ "manage_blueprint", "add_function", "manage_blueprint", OnScratch(R"({"action":"add_function","name":"Fn{n}","category":"Sweep","access":"Private","pure":false,"inputs":[{"name":"Amount","type":"float"}],"outputs":[{"name":"Done","type":"bool"}]})") },
			{ "manage_blueprint", "remove_function", "manage_blueprint", OnScratch(R"({"action":"add_function","name":"Fn{n}"},{"action":"remove_function","name":"Fn{n}"})") },
			{ "manage_blueprint", "add_function_param", "manage_blueprint", OnScratch(R"({"action":"add_function","name":"Fn{n}"},{"action":"add_function_param","function":"Fn{n}","param_name":"Extra","type":"int","direction":"output"})") },
			{ "manage_blueprint", "remove_function_param", "manage_blueprint", OnScratch(R"({"action":"add_function","name":"Fn{n}","inputs":[{"name":"Extra","type":"int"}]},{"action":"remove_function_param","function":"Fn{n}","param_name":"Extra"})") },
			{ "manage_blueprint", "add_macro", "manage_blueprint", OnScratch(R"({"action":"add_macro","name":"Mac{n}","inputs":[{"name":"In","type":"int"}],"outputs":[{"name":"Out","type":"int"}]})") },
			{ "manage_blueprint", "remove_macro", "manage_blueprint", OnScratch(R"({"action":"add_macro","name":"Mac{n}"},{"action":"remove_macro","name":"Mac{n}"})") },
			{ "manage_blueprint", "add_custom_event", "manage_blueprint", OnScratch(R"({"action":"add_custom_event","name":"Event{n}","graph":"EventGraph","replication":"Server","reliable":true,"params":[{"name":"Amount","type":"float"}]})") },
			{ "manage_blueprint", "add_event_dispatcher", "manage_blueprint", OnScratch(R"({"action":"add_event_dispatcher","name":"OnSweep{n}","params":[{"name":"Amount","type":"float"}]})") },
			{ "manage_blueprint", "remove_event_dispatcher", "manage_blueprint", OnScratch(R"({"action":"add_event_dispatcher","name":"OnSweep{n}"},{"action":"remove_event_dispatcher","name":"OnSweep{n}"})") },
			{ "manage_blueprint", "add_interface", "manage_blueprint", OnScratch(R"({"action":"remove_interface","interface":"/Game/Blueprints/BPI_Switchable"},{"action":"add_interface","interface":"/Game/Blueprints/BPI_Switchable"})") },
			{ "manage_blueprint", "remove_interface", "manage_blueprint", OnScratch(R"({"action":"remove_interface","interface":"/Game/Blueprints/BPI_Switchable"},{"action":"add_interface","interface":"/Game/Blueprints/BPI_Switchable"},{"action":"remove_interface","interface_path":"/Game/Blueprints/BPI_Switchable"})") },
			{ "manage_blueprint", "set_parent_class", "manage_blueprint", OnScratch(R"({"action":"set_parent_class","parent_class_path":"/Script/Engine.Actor"})") },
			{ "manage_blueprint", "set_class_default", "manage_blueprint", OnScratch(R"({"action":"set_class_default","property":"Count","value":"3"})") },
			{ "manage_blueprint", "get_class_default", "manage_blueprint", OnScratch(R"({"action":"get_class_default","property":"Count"})") },
			// manage_components
			{ "manage_components", "add_component", "manage_components", OnScratch(R"({"action":"add_component","class":"StaticMeshComponent","name":"Mesh{n}","parent":"Root"})") },
			{ "manage_components", "remove_component", "manage_components", OnScratch(R"({"action":"add_component","class":"StaticMeshComponent","name":"Mesh{n}"},{"action":"remove_component","name":"Mesh{n}"})") },
			{ "manage_components", "set_component_property", "manage_components", OnScratch(R"({"action":"add_component","class":"PointLightComponent","name":"Light{n}"},{"action":"set_component_property","name":"Light{n}","property":"Intensity","value":"5000"})") },
			{ "manage_components", "get_component_property", "manage_components", OnScratch(R"({"action":"get_component_property","name":"Root","property":"RelativeLocation"})") },
			{ "manage_components", "get_animation", "manage_components", OnScratch(R"({"action":"add_component","class":"SkeletalMeshComponent","name":"Skin{n}"},{"action":"get_animation","name":"Skin{n}"})") },
			{ "manage_components", "set_animation", "manage_components", OnScratch(R"({"action":"add_component","class":"SkeletalMeshComponent","name":"Skin{n}"},{"action":"set_animation","name":"Skin{n}","animation_mode":"AnimationSingleNode","anim_to_play":"/Game/Characters/Animations/A_Idle"})") },
			{ "manage_components", "reparent_component", "manage_components", OnScratch(R"({"action":"add_component","class":"SceneComponent","name":"Pivot{n}"},{"action":"add_component","class":"StaticMeshComponent","name":"Mesh{n}"},{"action":"reparent_component","name":"Mesh{n}","new_parent":"Pivot{n}"})") },
			{ "manage_components", "set_collision", "manage_components", OnScratch(R"({"action":"add_component","class":"StaticMeshComponent","name":"Mesh{n}"},{"action":"set_collision","name":"Mesh{n}","profile":"BlockAll","collision_enabled":"QueryOnly","responses":{"Camera":"Ignore"}})") },
			// The sample project has no mesh, so no component has a material slot: the request's own answer is the refusal.
			{ "manage_components", "set_material", "manage_components", OnScratch(R"({"action":"add_component","class":"StaticMeshComponent","name":"Mesh{n}"},{"action":"set_material","name":"Mesh{n}","material":"/Game/Materials/M_Glow","index":0})"), {}, "INDEX_OUT_OF_RANGE" },
			{ "manage_components", "set_post_process_material", "manage_components", OnScratch(R"({"action":"add_component","class":"PostProcessComponent","name":"Grade{n}"},{"action":"set_post_process_material","name":"Grade{n}","material":"/Game/Sweep/M_Post","weight":0.5})") },
			// manage_state_machine
			{ "manage_state_machine", "get", "manage_state_machine", OnHero(R"({"action":"get"})") },
			{ "manage_state_machine", "add_state_machine", "manage_state_machine", OnHero(R"({"action":"add_state_machine","name":"Machine{n}","state_machine":"AnimGraph"})") },
			{ "manage_state_machine", "add_state", "manage_state_machine", OnHero(R"({"action":"add_state","name":"State{n}"})") },
			{ "manage_state_machine", "add_conduit", "manage_state_machine", OnHero(R"({"action":"add_conduit","name":"Conduit{n}"})") },
			{ "manage_state_machine", "add_state_alias", "manage_state_machine", OnHero(R"({"action":"add_state_alias","name":"Alias{n}","aliased_states":["Idle"],"global":false})") },
			// Transitions join states of their own request, so that no state gathers some sixty of them over the sweep: a pin
			// with that many links loses them all at a save, a fault of the stand-in's save this sweep found.
			{ "manage_state_machine", "add_transition", "manage_state_machine", OnHero(R"({"action":"add_state","name":"From{n}"},{"action":"add_state","name":"To{n}"},{"action":"add_transition","from":"From{n}","to":"To{n}","crossfade_duration":0.25,"priority_order":2,"blend_mode":"Linear"})") },
			{ "manage_state_machine", "set_transition_properties", "manage_state_machine", OnHero(R"({"action":"set_transition_properties","from":"Idle","to":"Move","index":0,"crossfade_duration":0.3,"automatic_rule_trigger_time":0.1,"min_time_before_reentry":0.2})") },
			{ "manage_state_machine", "set_entry_state", "manage_state_machine", OnHero(R"({"action":"set_entry_state","state":"Idle"})") },
			{ "manage_state_machine", "rename_state", "manage_state_machine", OnHero(R"({"action":"add_state","name":"Old{n}"},{"action":"rename_state","state":"Old{n}","new_name":"New{n}"})") },
			{ "manage_state_machine", "delete_state", "manage_state_machine", OnHero(R"({"action":"add_state","name":"Gone{n}"},{"action":"delete_state","state":"Gone{n}"})") },
			{ "manage_state_machine", "delete_transition", "manage_state_machine", OnHero(R"({"action":"add_state","name":"From{n}"},{"action":"add_state","name":"To{n}"},{"action":"add_transition","from":"From{n}","to":"To{n}"},{"action":"delete_transition","from":"From{n}","to":"To{n}","index":0})") },
			// Materials
			{ "read_material", "", "describe_material", R"({"material":"/Game/Materials/M_Glow"})" },
			{ "read_material", "", "material_overview", R"({"material":"/Game/Materials/MI_Glow_Red"})" },
			{ "create_material_expression", "", "create_material_expression", R"({"material":"/Game/Sweep/M_Sweep","node":"ScalarParameter","pos_x":-400,"pos_y":300,"parameter_name":"Param{n}"})" },
			{ "edit_material", "connect", "edit_material", OnGlow(R"({"action":"connect","from_node":"{scalar}","from_output":"","to_node":"{multiply}","to_input":"B"})") },
			{ "edit_material", "disconnect", "edit_material", Ops(R"("material":"/Game/Sweep/M_Sweep")", R"({"action":"disconnect","node":"{sweep_node}","to_property":"EmissiveColor"})") },
			{ "edit_material", "set_property", "edit_material", OnGlow(R"({"action":"set_property","node":"{scalar}","property":"DefaultValue","value":4.5})") },
			{ "edit_material", "delete_node", "edit_material", Ops(R"("material":"/Game/Sweep/M_Sweep")", R"({"action":"delete_node","node":"{node}"})"),
				{ { "create_material_expression", R"({"material":"/Game/Sweep/M_Sweep","node":"Constant"})", "/id", "{node}" } } },
			{ "compile_material", "", "compile_material", R"({"material":"/Game/Materials/M_Glow"})" },
			{ "create_material_instance", "", "create_material_instance", R"({"name":"MI_New{n}","path":"{folder}","parent":"/Game/Materials/M_Glow"})" },
			{ "set_material_instance_parameter", "", "set_material_instance_parameter", R"({"instance":"/Game/Materials/MI_Glow_Red","parameters":[{"type":"scalar","name":"Strength","value":8},{"type":"vector","name":"Tint","value":[1,0,0,1]}]})" },
			{ "manage_material", "", "manage_material", R"({"material":"/Game/Sweep/M_Sweep","blend_mode":"Opaque","shading_model":"DefaultLit","domain":"Surface","two_sided":true})" },
			// manage_animation
			{ "manage_animation", "get", "manage_animation", OnWave(R"({"action":"get"})") },
			{ "manage_animation", "add_slot_track", "manage_animation", OnWave(R"({"action":"add_slot_track","slot_name":"Slot{n}"})") },
			{ "manage_animation", "add_segment", "manage_animation", OnWave(R"({"action":"add_segment","animation":"/Game/Characters/Animations/A_Idle","slot":"DefaultSlot","start_time":0,"end_time":0.02,"play_rate":1,"loop_count":1,"insert_at":0})") },
			{ "manage_animation", "remove_segment", "manage_animation", OnWave(R"({"action":"add_segment","animation":"/Game/Characters/Animations/A_Idle","insert_at":0},{"action":"remove_segment","slot":"DefaultSlot","index":0})") },
			{ "manage_animation", "add_section", "manage_animation", OnWave(R"({"action":"add_section","name":"Section{n}","start_time":0.01,"next_section":"Default"})") },
			{ "manage_animation", "set_section_next", "manage_animation", OnWave(R"({"action":"add_section","name":"Section{n}"},{"action":"set_section_next","section":"Section{n}","next_section":"Default"})") },
			{ "manage_animation", "remove_section", "manage_animation", OnWave(R"({"action":"add_section","name":"Section{n}"},{"action":"remove_section","name":"Section{n}"})") },
			{ "manage_animation", "set_sync_group", "manage_animation", OnWave(R"({"action":"set_sync_group","group":"Feet","slot_index":0})") },
			{ "manage_animation", "add_notify", "manage_animation", OnWave(R"({"action":"add_notify","name":"Step{n}","time":0.01,"duration":0,"track":0})") },
			{ "manage_animation", "remove_notify", "manage_animation", OnWave(R"({"action":"add_notify","name":"Step{n}","time":0.01},{"action":"remove_notify","name":"Step{n}","time":0.01})") },
			{ "manage_animation", "set_axis", "manage_animation", OnBlendSpace(R"({"action":"set_axis","axis":"x","name":"Speed","min":0,"max":600,"grid_divisions":4,"snap":false,"wrap":false})") },
			{ "manage_animation", "add_sample", "manage_animation", OnBlendSpace(R"({"action":"add_sample","animation":"/Game/Characters/Animations/A_Walk","x":{small},"y":0})") },
			{ "manage_animation", "edit_sample", "manage_animation", OnBlendSpace(R"({"action":"edit_sample","index":0,"x":{small},"y":0})") },
			{ "manage_animation", "remove_sample", "manage_animation", OnBlendSpace(R"({"action":"add_sample","animation":"/Game/Characters/Animations/A_Run","x":{small}},{"action":"remove_sample","index":0})") },
			// Widgets
			{ "read_widget", "", "describe_widget", R"({"widget":"/Game/UI/WBP_Hud"})" },
			{ "read_widget", "", "widget_overview", R"({"widget":"/Game/UI/WBP_Hud"})" },
			{ "edit_widget", "add_widget", "edit_widget", OnHud(R"({"action":"add_widget","class":"TextBlock","name":"Text{n}","parent":"Column","index":0,"is_variable":true})") },
			{ "edit_widget", "remove_widget", "edit_widget", OnHud(R"({"action":"add_widget","class":"TextBlock","name":"Text{n}","parent":"Column"},{"action":"remove_widget","name":"Text{n}"})") },
			{ "edit_widget", "reparent_widget", "edit_widget", OnHud(R"({"action":"add_widget","class":"TextBlock","name":"Text{n}","parent":"Column"},{"action":"reparent_widget","name":"Text{n}","new_parent":"Buttons","index":0})") },
			{ "edit_widget", "set_slot_property", "edit_widget", OnHud(R"({"action":"add_widget","class":"TextBlock","name":"Text{n}","parent":"Column"},{"action":"set_slot_property","name":"Text{n}","properties":{"padding":[1,2,3,4],"h_align":"Center","fill":0.5}})") },
			{ "edit_widget", "set_widget_property", "edit_widget", OnHud(R"({"action":"add_widget","class":"TextBlock","name":"Text{n}","parent":"Column"},{"action":"set_widget_property","name":"Text{n}","properties":{"Text":"Hi","Visibility":"Hidden"}})") },
			{ "edit_widget", "rename_widget", "edit_widget", OnHud(R"({"action":"add_widget","class":"TextBlock","name":"Text{n}","parent":"Column"},{"action":"rename_widget","name":"Text{n}","new_name":"Label{n}"})") },
			{ "edit_widget", "replace_widget", "edit_widget", OnHud(R"({"action":"add_widget","class":"TextBlock","name":"Text{n}","parent":"Column"},{"action":"replace_widget","name":"Text{n}","class":"Border"})") },
		};
	}

	/** The agent's own tools: they run inside the agent and have no route. */
	bool IsAgentOwnTool(const std::string& Tool)
	{
		// These tools are left out when the schemas are compared with the cases. The match is on
		// the whole name, so a further tool without a route has to be added here or the first test
		// asks for a case for it.
		for (const char* Own : { "discover_tools", "enter_plan_mode", "exit_plan_mode", "ask_user", "update_todos" })
		{
			if (Tool == Own) { return true; }
		}
		return false;
	}

	// ---------------------------------------------------------------------------------------------
	// Schemas, fields and bodies

	std::string ReadText(const std::string& Path)
	{
		// A file that cannot be opened gives an empty string and no error; SchemaTools then
		// reports it as not being a list of tools.
		std::ifstream Stream(Path);
		std::stringstream Text;
		Text << Stream.rdbuf();
		return Text.str();
	}

	/** Each tool the schemas list, with the actions of its "operations" (empty for tools without a batch). */
	std::map<std::string, std::vector<std::string>> SchemaTools()
	{
		std::map<std::string, std::vector<std::string>> Tools;
		for (const char* File : { "tools_core", "tools_discovery", "tools_extended", "tools_material", "tools_project", "tools_widget" })
		{
			rapidjson::Document Schema;
			Schema.Parse(ReadText(std::string(ORVANE_SOURCE_DIR "/Plugins/OrvaneAI/Config/") + File + ".json").c_str());
			if (!Schema.IsArray()) { ADD_FAILURE() << File << " is not a list of tools"; continue; }
			for (const rapidjson::Value& Tool : Schema.GetArray())
			{
				// Indexing creates the entry even when the tool has no actions, so such a tool is
				// still checked for a case. A tool found in two files has the actions of both
				// gathered in one list.
				std::vector<std::string>& Actions = Tools[Tool["name"].GetString()];
				const rapidjson::Value* Enum = rapidjson::Pointer("/input_schema/properties/operations/items/properties/action/enum").Get(Tool);
				// Tools that take one action per request, without an operations list, have the
				// enumeration at the top level, and their actions are required to have cases in
				// the same way.
				if (!Enum) { Enum = rapidjson::Pointer("/input_schema/properties/action/enum").Get(Tool); }
				if (Enum) { for (const rapidjson::Value& Action : Enum->GetArray()) { Actions.push_back(Action.GetString()); } }
			}
		}
		return Tools;
	}

	void ReplaceAll(std::string& Text, const std::string& From, const std::string& To)
	{
		// The search goes on behind the inserted text, so a replacement that contains From is not
		// replaced again and the loop ends. From must not be empty, because an empty text is found
		// at every position.
		for (size_t At = Text.find(From); At != std::string::npos; At = Text.find(From, At + To.size())) { Text.replace(At, From.size(), To); }
	}

	/** The JSON pointers of the string and number leaves below Value (object keys and "action" left out). */
	void CollectLeaves(const rapidjson::Value& Value, const std::string& Pointer, std::vector<std::string>& Out)
	{
		// Booleans and nulls add nothing. The result is a list of JSON pointers: an operation with
		// "inputs":[{"name":"Amount","type":"float"}] yields /operations/0/inputs/0/name and
		// /operations/0/inputs/0/type. Keys are joined as they are, so a key with "/" or "~" in it
		// would need escaping first; the cases have none.
		if (Value.IsString() || Value.IsNumber()) { Out.push_back(Pointer); return; }
		if (Value.IsObject())
		{
			for (auto It = Value.MemberBegin(); It != Value.MemberEnd(); ++It)
			{
				const std::string Key = It->name.GetString();
				// Both keys are handled by Probes: it adds an operation's action itself, once for
				// each tool and route, and picks which operation to walk.
				if (Key == "action" || Key == "operations") { continue; }
				CollectLeaves(It->value, Pointer + "/" + Key, Out);
			}
		}
		else if (Value.IsArray())
		{
			for (rapidjson::SizeType Index = 0; Index < Value.Size(); ++Index) { CollectLeaves(Value[Index], Pointer + "/" + std::to_string(Index), Out); }
		}
	}

	/** One request of the sweep: a case and the field of it that takes the value. */
	struct FProbe
	{
		// Points into the vector given to Probes, so that vector must outlive the probes and must
		// not grow while they are in use. Both tests hold it in a const local.
		const FCase* Case;
		std::string Field;
	};

	/** Every field of every case: an operation's own fields for each case; a tool's request fields (and an
	 *  operation's action) once per tool and route, since every action shares them. */
	std::vector<FProbe> Probes(const std::vector<FCase>& All)
	{
		std::vector<FProbe> Out;
		// Holds "tool route" pairs. The first case of a pair brings in the shared request fields,
		// such as the blueprint path, and later cases of the pair skip them, which keeps the sweep
		// from repeating the same probe for each action.
		std::set<std::string> RequestFieldsSwept;
		for (const FCase& Case : All)
		{
			rapidjson::Document Body;
			std::string Text = Case.Body;
			// This placeholder stands outside quotes, so the body is not JSON until a number
			// replaces it. The other placeholders sit inside strings and can stay while the fields
			// are collected.
			for (const char* Number : { "{small}" }) { ReplaceAll(Text, Number, "1"); }
			Body.Parse(Text.c_str());
			if (!Body.IsObject()) { ADD_FAILURE() << "the sweep's own request is not JSON: " << Case.Body; continue; }
			std::vector<std::string> Fields;
			const bool bFirstOfRoute = RequestFieldsSwept.insert(Case.Tool + " " + Case.Route).second;
			if (Body.HasMember("operations"))
			{
				// The earlier operations are preparation and keep their valid values. For
				// remove_variable, whose list has two entries, the swept name is
				// /operations/1/name. The list must not be empty, as the index is its size less
				// one.
				const rapidjson::SizeType Last = Body["operations"].Size() - 1;
				const std::string Operation = "/operations/" + std::to_string(Last);
				CollectLeaves(Body["operations"][Last], Operation, Fields);
				if (bFirstOfRoute) { Fields.push_back(Operation + "/action"); }
			}
			// A body without operations is walked for each case, because its fields differ from
			// action to action. One with operations is walked at this level only for the first
			// case of its tool and route, and CollectLeaves leaves the operations themselves out.
			if (bFirstOfRoute || !Body.HasMember("operations")) { CollectLeaves(Body, std::string(), Fields); }
			for (const std::string& Field : Fields) { Out.push_back({ &Case, Field }); }
		}
		return Out;
	}

	// ---------------------------------------------------------------------------------------------
	// The run

	struct FValueTally
	{
		// Counts every probe sent, including one that got no answer or an answer that is not JSON,
		// so it can exceed the accepted and refused probes together.
		int Requests = 0;
		int Accepted = 0;
		std::map<std::string, int> Refusals;
	};

	// Drives one host for a whole test. PrepareFixtures runs once and PrepareBatch before each
	// group of requests; both fill the placeholder table that Substitute reads, so neither may be
	// skipped before a case is sent. RunBatch then sends the probes, saves, restarts and compares.
	// Failures of single probes are recorded without ending the test, while a host that is not
	// alive or does not restart is fatal.
	class FHostileFieldSweep : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			const char* Seeded = std::getenv("ORVANE_SWEEP_SEED");
			// A value that is not a number is read as seed 0. The seed is printed before the host
			// starts, so it is known even when the start fails.
			Seed = Seeded ? std::strtoull(Seeded, nullptr, 10) : std::random_device()();
			std::cout << "hostile-field sweep seed: " << Seed << " (replay with ORVANE_SWEEP_SEED=" << Seed << ")" << std::endl;
			Random.seed(Seed);
			ASSERT_TRUE(Host.Start()) << Host.Output();
		}

		void TearDown() override
		{
			// Skipped when the host is already down, since that failure has been reported where it
			// happened; a running host must end with exit code 0.
			if (Host.IsRunning()) { EXPECT_EQ(Host.Stop(), std::optional<int>(0)) << Host.Output(); }
		}

		std::string Where(const FHostileValue& Value, const FProbe& Probe) const
		{
			return "seed " + std::to_string(Seed) + ", value '" + Value.Label + "', " + Probe.Case->Tool + (Probe.Case->Action.empty() ? "" : " " + Probe.Case->Action)
				+ " (" + Probe.Case->Route + ") field " + Probe.Field;
		}

		std::string Substitute(std::string Text, const std::map<std::string, std::string>& Extra)
		{
			// Raised once for each text, so all {n} in one body get the same number and its
			// operations can name what an earlier one made. Numbers never repeat across requests
			// unless a caller takes the count back, as the set-up calls do.
			ReplaceAll(Text, "{n}", std::to_string(++Counter));
			// Gives 1 to 500: a counter of 499 gives 500 and one of 500 gives 1. The values stay
			// inside the 0 to 600 that the set_axis case gives its axis.
			ReplaceAll(Text, "{small}", std::to_string(1 + Counter % 500));
			for (const auto& [Placeholder, Value] : Fixtures) { ReplaceAll(Text, Placeholder, Value); }
			for (const auto& [Placeholder, Value] : Extra) { ReplaceAll(Text, Placeholder, Value); }
			return Text;
		}

		/** A call whose answer must succeed (the sweep's own set-up); the captured field of its data. */
		std::string Prepare(const std::string& Route, const std::string& Body, const std::string& Capture)
		{
			// A failure is recorded but does not stop the caller, which then goes on with an empty
			// string if the captured field is missing or is not a string.
			const FAnswer Answer = Host.Call(Route, Body);
			EXPECT_TRUE(Answer.Ok()) << "set-up " << Route << " " << Body << "\n" << Answer.Body;
			if (Capture.empty()) { return std::string(); }
			const rapidjson::Value* Found = rapidjson::Pointer(Capture.c_str()).Get(Answer.Data());
			return Found && Found->IsString() ? Found->GetString() : std::string();
		}

		void PrepareFixtures()
		{
			Prepare("create_asset", R"({"asset_type":"Material","name":"M_Post","path":"/Game/Sweep"})", "");
			Prepare("manage_material", R"({"material":"/Game/Sweep/M_Post","domain":"PostProcess"})", "");
			Prepare("create_asset", R"({"asset_type":"Material","name":"M_Sweep","path":"/Game/Sweep"})", "");
			// Its output is connected to EmissiveColor next, so that the disconnect case for this
			// material has a link to remove.
			Fixtures["{sweep_node}"] = Prepare("create_material_expression", R"({"material":"/Game/Sweep/M_Sweep","node":"Constant3Vector"})", "/id");
			Prepare("edit_material", R"({"material":"/Game/Sweep/M_Sweep","operations":[{"action":"connect","from_node":")" + Fixtures["{sweep_node}"] + R"(","to_property":"EmissiveColor"}]})", "");
			// Puts both materials on disk before the batches begin, as those restart the host
			// again and again.
			for (const char* Asset : { "/Game/Sweep/M_Post", "/Game/Sweep/M_Sweep" }) { Prepare("manage_asset", std::string(R"({"action":"save","asset_path":")") + Asset + "\"}", ""); }
			const FAnswer Glow = Host.Call("describe_material", R"({"material":"/Game/Materials/M_Glow"})");
			// The ids of the two nodes are looked up in the sample material by class, so the
			// connect and set_property cases do not depend on fixed ids. If a class occurs more
			// than once, the last node of it is used.
			for (const rapidjson::Value& Node : Glow.Data()["expressions"].GetArray())
			{
				const std::string Class = Node["class"].GetString();
				if (Class == "ScalarParameter") { Fixtures["{scalar}"] = Node["id"].GetString(); }
				if (Class == "Multiply") { Fixtures["{multiply}"] = Node["id"].GetString(); }
			}
			Fixtures["{blend}"] = Prepare("inject_t3d", R"({"blueprint":"/Game/Characters/ABP_Hero","graph":"AnimGraph","t3d":"Begin Object Class=/Script/AnimGraph.AnimGraphNode_TwoWayBlend Name=\"AnimGraphNode_TwoWayBlend_Sweep\"\nEnd Object\n"})",
				"/imported_nodes/0/name");
		}

		// The two named batches have negative numbers, so they cannot meet the batch indexes,
		// which count from 0. The folders become /Game/Sweep/Batch0, /Game/Sweep/BatchCheck and so
		// on.
		static std::string BatchName(int Batch) { return Batch == CheckBatch ? std::string("Check") : Batch == EdgeBatch ? std::string("Edge") : std::to_string(Batch); }
		static constexpr int CheckBatch = -1;
		static constexpr int EdgeBatch = -2;

		/** The batch's own Blueprint, with the variable and component its requests name. */
		void PrepareBatch(int Batch)
		{
			// Overwrites the entries of the batch before, so from here on {folder} and {bp} mean
			// the new batch. The Blueprint gets the int variable Count, which the class-default
			// cases name, and the component Root, which the component cases use as a parent.
			Fixtures["{folder}"] = "/Game/Sweep/Batch" + BatchName(Batch);
			Fixtures["{bp}"] = Fixtures["{folder}"] + "/BP_Sweep";
			Prepare("create_asset", R"({"asset_type":"Blueprint","name":"BP_Sweep","path":")" + Fixtures["{folder}"] + R"(","parent_class":"Actor"})", "");
			Prepare("manage_blueprint", R"({"blueprint":")" + Fixtures["{bp}"] + R"(","operations":[{"action":"add_variable","name":"Count","type":"int"}]})", "");
			Prepare("manage_components", R"({"blueprint":")" + Fixtures["{bp}"] + R"(","operations":[{"action":"add_component","class":"SceneComponent","name":"Root"}]})", "");
		}

		/** Saves what the tools leave unsaved, as the user does: the materials they edit and the assets they made. */
		void SaveEverything()
		{
			std::vector<std::string> Assets = { "/Game/Materials/M_Glow", "/Game/Materials/MI_Glow_Red", "/Game/Sweep/M_Sweep" };
			const FAnswer Made = Host.Call("search_assets", R"({"path":")" + Fixtures.at("{folder}") + R"(","limit":200})");
			// An answer without a list leaves just the three fixed materials to save, where
			// indexing into it would not be valid.
			if (Made.Data().IsObject() && Made.Data().HasMember("assets"))
			{
				for (const rapidjson::Value& Asset : Made.Data()["assets"].GetArray()) { Assets.push_back(Asset["asset_path"].GetString()); }
			}
			for (const std::string& Asset : Assets)
			{
				const FAnswer Saved = Host.Call("manage_asset", R"({"action":"save","asset_path":)" + Quote(Asset) + "}");
				EXPECT_TRUE(Saved.Ok()) << "save of " << Asset << " (seed " << Seed << "): " << Saved.Body.substr(0, 500);
			}
		}

		/** What the batch's tools stored, read the same way before and after the restart. */
		std::vector<FRead> Reads() const
		{
			// Uses at(), which throws when PrepareBatch has not run. The class name repeats the
			// asset's own name and adds _C: /Game/Sweep/Batch0/BP_Sweep.BP_Sweep_C.
			const std::string Scratch = Fixtures.at("{bp}");
			return {
				{ "inspect_class", R"({"class_name":")" + Scratch + "." + Scratch.substr(Scratch.rfind('/') + 1) + R"(_C","limit":100})" },
				{ "describe_graph", R"({"blueprint":")" + Scratch + "\"}" },
				{ "export_t3d", R"({"blueprint":"/Game/Blueprints/BP_Lamp","graph":"EventGraph"})" },
				{ "manage_state_machine", OnHero(R"({"action":"get"})") },
				{ "manage_animation", OnWave(R"({"action":"get"})") },
				{ "manage_animation", OnBlendSpace(R"({"action":"get"})") },
				{ "describe_material", R"({"material":"/Game/Materials/M_Glow"})" },
				{ "describe_material", R"({"material":"/Game/Sweep/M_Sweep"})" },
				{ "material_overview", R"({"material":"/Game/Materials/MI_Glow_Red"})" },
				{ "describe_widget", R"({"widget":"/Game/UI/WBP_Hud"})" },
				{ "search_assets", R"({"path":"{folder}","limit":200})" },
			};
		}

		/** Runs the case as it stands: every request of the sweep must be valid before a field is replaced. */
		void ExpectValid(const FCase& Case)
		{
			std::map<std::string, std::string> Captured;
			for (const FSetupCall& Setup : Case.Setup)
			{
				const std::string Got = Prepare(Setup.Route, Substitute(Setup.Body, Captured), Setup.Capture);
				if (!Setup.Placeholder.empty()) { Captured[Setup.Placeholder] = Got; }
				// Takes back the number Substitute used for the set-up, so the request gets the
				// same one. With the counter at 41, the set-up copies the enumeration to E_R42,
				// the counter returns to 41, and the request renames E_R42.
				--Counter;
			}
			const std::string Body = Substitute(Case.Body, Captured);
			const FAnswer Answer = Host.Call(Case.Route, Body);
			// Both sides are empty when the request succeeds as it should. A case with an expected
			// refusal must give exactly that code, so it also fails if the request suddenly starts
			// to work.
			EXPECT_EQ(RefusalOf(Answer), Case.Answer) << "the sweep's own request: " << Case.Route << " " << Body << "\n" << Answer.Body.substr(0, 1500);
		}

		/** The probe's set-up calls, then its request with the field replaced by the JSON value. */
		FAnswer CallProbe(const FProbe& Probe, const std::string& ValueJson)
		{
			std::map<std::string, std::string> Captured;
			for (const FSetupCall& Setup : Probe.Case->Setup)
			{
				const std::string Body = Substitute(Setup.Body, Captured);
				const std::string Got = Prepare(Setup.Route, Body, Setup.Capture);
				if (!Setup.Placeholder.empty()) { Captured[Setup.Placeholder] = Got; }
				// A name a set-up made with {n} is named again by the request: the same number stands for it.
				--Counter;
			}
			// Placeholders are filled before the field is replaced, so the swept value goes in
			// without being searched for placeholders, and a name made by a set-up call still fits
			// the fields that were not swept.
			rapidjson::Document Body;
			Body.Parse(Substitute(Probe.Case->Body, Captured).c_str());
			rapidjson::Document Replacement;
			Replacement.Parse(ValueJson.c_str());
			// The pointer was taken from the same case, so it leads to an existing field, whatever
			// type the new value has. Body and Replacement both live until the request has been
			// serialized, so text held by either is still valid then.
			rapidjson::Pointer(Probe.Field.c_str()).Set(Body, Replacement, Body.GetAllocator());
			return Host.Call(Probe.Case->Route, Serialize(Body));
		}

		/** Runs one probe: its set-up calls, then its request with the field replaced. */
		void RunProbe(const FHostileValue& Value, const FProbe& Probe, FValueTally& Tally)
		{
			const FAnswer Answer = CallProbe(Probe, Value.Json);
			++Tally.Requests;
			// No answer at all means the host may have died or hung. The probe is reported with
			// the last 3000 characters of the host's output, and the host is stopped and started
			// so that the rest of the batch still runs.
			if (Answer.Status == 0)
			{
				ADD_FAILURE() << "the host gave no answer (" << Where(Value, Probe) << ")\n" << Host.Output().substr(Host.Output().size() > 3000 ? Host.Output().size() - 3000 : 0);
				Host.Stop();
				EXPECT_TRUE(Host.Start()) << Host.Output();
				return;
			}
			// An HTTP answer arrived, but its body did not parse. The host is left running and the
			// probe counts as neither accepted nor refused.
			if (Answer.Json->IsNull())
			{
				ADD_FAILURE() << "the answer is not JSON (" << Where(Value, Probe) << "): " << Answer.Body.substr(0, 500);
				return;
			}
			// A refusal is a good outcome here, as the value is hostile; it is only counted by
			// code. What must not happen is a lost host, an answer that is not JSON or damage that
			// shows after the restart.
			const std::string Refusal = RefusalOf(Answer);
			if (Refusal.empty()) { ++Tally.Accepted; }
			else { ++Tally.Refusals[Refusal]; }
			ExpectAddressesResolve(Value, Probe, Answer);
		}

		/** Every graph address the swept operation wrote into its answer names a graph the tools find again (earlier
		 *  operations of the request may have renamed or removed what their own addresses named). */
		void ExpectAddressesResolve(const FHostileValue& Value, const FProbe& Probe, const FAnswer& Answer)
		{
			if (!Answer.Ok() || !Answer.Data().HasMember("results") || Answer.Data()["results"].Empty()) { return; }
			// Points into Parsed, which the next call of Body fills anew, so it must be used
			// before then. The path comes from the case as written, not from the request with the
			// swept value.
			const rapidjson::Value* Blueprint = rapidjson::Pointer("/blueprint").Get(Body(Probe));
			const rapidjson::Value& Results = Answer.Data()["results"];
			// Results are taken to follow the order of the operations, so the last one belongs to
			// the swept operation, which Probes always takes from the end of the list.
			const rapidjson::Value& Result = Results[Results.Size() - 1];
			for (const char* Key : { "graph_address", "rule_graph_address" })
			{
				if (!Result.IsObject() || !Result.HasMember(Key) || !Blueprint) { continue; }
				const FAnswer Found = Host.Call("describe_graph", R"({"blueprint":)" + Serialize(*Blueprint) + R"(,"graph":)" + Serialize(Result[Key]) + "}");
				EXPECT_TRUE(Found.Ok()) << Key << " " << Serialize(Result[Key]) << " does not resolve (" << Where(Value, Probe) << "): " << Found.Body.substr(0, 400);
			}
		}

		/** The case's request body as it stands (for the fields a check needs, such as its Blueprint). */
		rapidjson::Document& Body(const FProbe& Probe)
		{
			std::string Text = Probe.Case->Body;
			ReplaceAll(Text, "{small}", "1");
			for (const auto& [Placeholder, Fixture] : Fixtures) { ReplaceAll(Text, Placeholder, Fixture); }
			// Each call parses into the same member, so a reference or pointer from an earlier
			// call is no longer valid. {n} and captured placeholders stay in the text as they are,
			// which is fine for reading fields but not for sending the request.
			Parsed.Parse(Text.c_str());
			return Parsed;
		}

		// Takes the probes by value because it shuffles them, and the caller uses the same list
		// for the next value.
		void RunBatch(const FHostileValue& Value, std::vector<FProbe> Batch, int BatchIndex, FValueTally& Tally)
		{
			PrepareBatch(BatchIndex);
			std::shuffle(Batch.begin(), Batch.end(), Random);
			for (const FProbe& Probe : Batch) { RunProbe(Value, Probe, Tally); }
			// Asked once after all probes, before anything is saved. An ASSERT leaves just this
			// method, so the caller has to look at HasFatalFailure to end the run.
			ASSERT_TRUE(Host.Get("status").Ok()) << "the host is not alive after value '" << Value.Label << "' (seed " << Seed << ")";
			// Comes before the reads, so that the state compared across the restart is the one
			// that was written by an explicit save.
			SaveEverything();
			ExpectReadsSurviveRestart(std::string("value '") + Value.Label + "'", Reads());
		}

		/** Restarts the host, loads every asset (none may fail to load) and expects the reads to answer as before. */
		void ExpectReadsSurviveRestart(const std::string& After, const std::vector<FRead>& AllReads)
		{
			std::vector<FAnswer> Before;
			// Read while the host that made the changes is still running. The same requests are
			// sent after the restart and compared position by position, so the order of the list
			// has to stay the same.
			for (const FRead& Read : AllReads) { Before.push_back(Host.Call(Read.Route, Read.Body)); }
			ASSERT_TRUE(Host.Restart()) << "the host did not restart after " << After << " (seed " << Seed << ")\n" << Host.Output();
			// Must come before the log is read: an asset nobody asked for might otherwise not be
			// loaded, and its fault would not be in the log.
			LoadEveryAsset(Host);
			const std::string Log = Host.Log();
			// A package that no longer loads shows in every later run's log too: each fault is reported once.
			std::istringstream Lines(Log);
			for (std::string Line; std::getline(Lines, Line);)
			{
				if (Line.find("failed to load") == std::string::npos && Line.find("cannot read") == std::string::npos && Line.find("missing import") == std::string::npos) { continue; }
				// Cuts the line after its second "]", so "[a][b]Text" leaves "Text" and the same
				// fault compares equal even if the bracketed parts differ between runs. With fewer
				// than two brackets npos + 1 wraps to 0 and the whole line is kept.
				const std::string Fault = Line.substr(std::min(Line.find(']', Line.find(']') + 1) + 1, Line.size()));
				// The set lives as long as the fixture, so a fault met after one value is not
				// reported again after the later ones. It is named together with the value after
				// which it first appeared.
				const bool bNew = ReportedFaults.insert(Fault).second;
				if (bNew) { ADD_FAILURE() << "after " << After << " (seed " << Seed << "): " << Fault.substr(0, 1500); }
			}
			for (size_t Index = 0; Index < AllReads.size(); ++Index)
			{
				EXPECT_TRUE(SameAnswer(Before[Index], Host.Call(AllReads[Index].Route, AllReads[Index].Body)))
					<< AllReads[Index].Route << " " << AllReads[Index].Body.substr(0, 300) << " after " << After << " (seed " << Seed << ")";
			}
		}

		FEditorHostProcess Host;
		uint64_t Seed = 0;
		// One generator serves all shuffles: first the order of the values, then the requests of
		// each batch in turn. With the same seed a limited run therefore begins like the full one,
		// whereas picking a single value by label gives it the first batch's shuffle and not the
		// one it had in the full run.
		std::mt19937_64 Random;
		// Source of the {n} numbers. It goes on across batches, so names made in the shared assets
		// by one batch do not meet those of the next.
		int Counter = 0;
		std::map<std::string, std::string> Fixtures;
		std::set<std::string> ReportedFaults;
		rapidjson::Document Parsed;
	};
}

TEST_F(FHostileFieldSweep, EveryFieldOfEveryToolTakesHostileValuesAndTheProjectReadsBack)
{
	// Must stay in place until the end of the test, as the probes point to its elements.
	const std::vector<FCase> All = Cases();
	// Every tool and action the agent is told about has a valid request here: a new one must join the sweep.
	for (const auto& [Tool, Actions] : SchemaTools())
	{
		if (IsAgentOwnTool(Tool)) { continue; }
		const bool bHasTool = std::any_of(All.begin(), All.end(), [&](const FCase& Case) { return Case.Tool == Tool; });
		EXPECT_TRUE(bHasTool) << "no sweep request for the tool " << Tool;
		for (const std::string& Action : Actions)
		{
			// Both names must match within one case. A case for the tool with another action does
			// not cover this one, so a new action in a schema fails here until it has a request of
			// its own.
			const bool bHasAction = std::any_of(All.begin(), All.end(), [&](const FCase& Case) { return Case.Tool == Tool && Case.Action == Action; });
			EXPECT_TRUE(bHasAction) << "no sweep request for " << Tool << " " << Action;
		}
	}

	PrepareFixtures();
	PrepareBatch(CheckBatch);
	for (const FCase& Case : All) { ExpectValid(Case); }
	// Ends the test on any failure so far, fatal or not. If a request is refused as it stands, its
	// refusals in the sweep would say nothing about the hostile values.
	if (HasFailure()) { return; }
	const std::vector<FProbe> AllProbes = Probes(All);
	std::vector<FHostileValue> Values = HostileValues();
	std::shuffle(Values.begin(), Values.end(), Random);
	// Applied after the shuffle, so the values that remain depend on the seed. A number above the
	// table's size changes nothing, and text that is not a number counts as 0 and leaves no value
	// to run.
	if (const char* Limit = std::getenv("ORVANE_SWEEP_VALUES")) { Values.resize(std::min<size_t>(Values.size(), std::strtoul(Limit, nullptr, 10))); }
	if (const char* Only = std::getenv("ORVANE_SWEEP_ONLY"))
	{
		// Works on what the limit above has left, so with both variables set the wanted value may
		// already be gone. A label that is not in the table leaves nothing to run.
		Values.erase(std::remove_if(Values.begin(), Values.end(), [Only](const FHostileValue& Value) { return Value.Label != std::string(Only); }), Values.end());
	}

	std::cout << "value | requests | accepted | refusals" << std::endl;
	for (size_t Batch = 0; Batch < Values.size(); ++Batch)
	{
		FValueTally Tally;
		RunBatch(Values[Batch], AllProbes, int(Batch), Tally);
		std::string Refusals;
		for (const auto& [Code, Count] : Tally.Refusals) { Refusals += (Refusals.empty() ? "" : ", ") + Code + " " + std::to_string(Count); }
		std::cout << Values[Batch].Label << " | " << Tally.Requests << " | " << Tally.Accepted << " | " << Refusals << std::endl;
		// Without a live host the later values could not be judged. Failures recorded for single
		// probes are not fatal and let the next value run.
		if (HasFatalFailure()) { return; }
	}
}

namespace
{
	/** The longest value a field of a case took, found by bisection. */
	struct FEdge
	{
		FProbe Probe;
		std::string Value;
		/** What one character more got. */
		std::string Refusal;
	};

	/** The longest value a field may take is looked for between these lengths: a name longer than the engine's
	 *  limit is refused, free text of this length is taken. */
	constexpr size_t ShortestProbed = 12;
	// A field that takes this length is recorded at once and not searched further, so its true
	// limit may be higher; the output then says that longer values were not tried.
	constexpr size_t LongestProbed = 1100;
	/** Folder names in generated paths stay file names. */
	constexpr size_t FolderSegment = 200;

	/**
	 * A value of the length for a field whose valid value is Original: a path under Original's when it is a
	 * /Game path (segments of at most FolderSegment characters), else a name; Unique makes each request's value its
	 * own, so that no name is refused for being taken. Empty when the length cannot hold it.
	 */
	std::string ValueOfLength(const std::string& Original, size_t Length, const std::string& Unique)
	{
		// A name is Unique filled up with N: length 12 with "Edge7N" gives "Edge7NNNNNNN". A path
		// keeps Original as its parent folder, so the value still starts at a place that the field
		// accepts.
		const bool bPath = Original.rfind("/Game/", 0) == 0;
		std::string Value = bPath ? Original + "/" + Unique : Unique;
		if (Value.size() > Length) { return std::string(); }
		while (Value.size() < Length)
		{
			const size_t Segment = Value.size() - Value.rfind('/') - 1;
			// A slash starts a new segment once the current one is long enough, but not when it
			// would be the final character, so the result never ends in one. For a name without
			// any slash, rfind gives npos and the sum wraps round to the full length.
			Value += bPath && Segment >= FolderSegment && Value.size() + 1 < Length ? '/' : 'N';
		}
		return Value;
	}
}

TEST_F(FHostileFieldSweep, TheLongestValueOfEveryFieldCompilesSavesAndLoadsOnABlueprintWithAChild)
{
	PrepareFixtures();
	PrepareBatch(EdgeBatch);
	const std::string Parent = Fixtures["{bp}"];
	const std::string Child = Fixtures["{folder}"] + "/BP_SweepChild";
	// The child is made while the parent is still as PrepareBatch left it, so the components and
	// variables added later have to reach a Blueprint that already exists.
	Prepare("create_asset", R"({"asset_type":"Blueprint","name":"BP_SweepChild","path":")" + Fixtures["{folder}"] + R"(","parent_class":")" + Parent + ".BP_Sweep_C\"}", "");

	// Each field's longest value, by bisection between a value the field takes and one it refuses.
	const std::vector<FCase> All = Cases();
	std::vector<FEdge> Edges;
	int Unique = 0;
	for (const FProbe& Probe : Probes(All))
	{
		const rapidjson::Value* Original = rapidjson::Pointer(Probe.Field.c_str()).Get(Body(Probe));
		const bool bAction = Probe.Field.size() >= 7 && Probe.Field.compare(Probe.Field.size() - 7, 7, "/action") == 0;
		// Bisection on length makes sense for text alone, so number fields are left out. Action
		// fields are too, since a generated name can never be a valid action.
		if (!Original || !Original->IsString() || bAction) { continue; }
		const std::string Text = Original->GetString();
		std::map<size_t, std::string> Refusals;
		// Sends one request with a value of the given length and tells whether it was accepted,
		// noting the refusal under that length. Each call uses a new name, as an accepted one is
		// then taken. A host that gives no answer is reported and restarted, and the length counts
		// as not taken.
		const auto Takes = [&](size_t Length, std::string& OutValue)
		{
			OutValue = ValueOfLength(Text, Length, "Edge" + std::to_string(++Unique) + "N");
			if (OutValue.empty()) { return false; }
			const FAnswer Answer = CallProbe(Probe, Quote(OutValue));
			if (Answer.Status == 0)
			{
				ADD_FAILURE() << "the host gave no answer: " << Probe.Case->Route << " field " << Probe.Field << " of " << Length << " characters\n" << Host.Output().substr(Host.Output().size() > 3000 ? Host.Output().size() - 3000 : 0);
				Host.Stop();
				EXPECT_TRUE(Host.Start()) << Host.Output();
				return false;
			}
			Refusals[Length] = RefusalOf(Answer);
			return Refusals[Length].empty();
		};
		std::string Longest;
		// Trying the upper end first spares the search for fields without a limit in this range.
		if (Takes(LongestProbed, Longest)) { Edges.push_back({ Probe, Longest, "" }); continue; }
		// A path needs room for its own text, a slash and the unique name: "/Game/Sweep/M_Sweep"
		// has 19 characters, so its search starts at 31. For a name 12 characters are enough.
		size_t Low = std::max(ShortestProbed, Text.rfind("/Game/", 0) == 0 ? Text.size() + ShortestProbed : ShortestProbed);
		// A field that refuses even the short value does not take free text, such as one that must
		// name an existing node, so there is no longest value to find.
		if (!Takes(Low, Longest)) { continue; }
		size_t High = LongestProbed;
		// Low is a length that was taken and High one that was not, and each step keeps it so.
		// From 12 and 1100 the first try is 556; when the two are neighbours, Longest holds the
		// value of length Low.
		while (High - Low > 1)
		{
			const size_t Middle = (Low + High) / 2;
			std::string Value;
			if (Takes(Middle, Value)) { Low = Middle; Longest = Value; }
			else { High = Middle; }
		}
		Edges.push_back({ Probe, Longest, Refusals[High] });
	}
	std::cout << "field | longest value taken | refusal of one more" << std::endl;
	for (const FEdge& Edge : Edges)
	{
		std::cout << Edge.Probe.Case->Tool << (Edge.Probe.Case->Action.empty() ? "" : " " + Edge.Probe.Case->Action) << " " << Edge.Probe.Field << " | " << Edge.Value.size()
			<< " | " << (Edge.Refusal.empty() ? "(longer not tried)" : Edge.Refusal) << std::endl;
	}
	ASSERT_TRUE(Host.Get("status").Ok()) << "the host is not alive after the boundary rows";

	// Each longest name is used the way that derives the longest names from it: a component overridden in the child, a
	// variable given its own RepNotify function, then a recompile of both Blueprints.
	for (const FEdge& Edge : Edges)
	{
		// The part before the last slash is the object the field belongs to: /operations/0/name
		// gives /operations/0. For a parameter such as /operations/0/inputs/0/name that object has
		// no action, so the edge is skipped below.
		const std::string Operation = Edge.Probe.Field.substr(0, Edge.Probe.Field.rfind('/'));
		const rapidjson::Document& Request = Body(Edge.Probe);
		const rapidjson::Value* Action = rapidjson::Pointer((Operation + "/action").c_str()).Get(Request);
		const rapidjson::Value* Target = rapidjson::Pointer("/blueprint").Get(Request);
		// Holds for cases on the scratch Blueprint, as Body has filled in {bp} by now. The other
		// cases change assets that the child does not derive from.
		const bool bOnParent = Target && Target->IsString() && Target->GetString() == Parent;
		if (!Action || !Action->IsString() || !bOnParent || Edge.Probe.Field.compare(Operation.size(), std::string::npos, "/name") != 0) { continue; }
		const std::string Kind = Action->GetString();
		if (Kind == "add_component")
		{
			// Setting the property through the child and not the parent makes the child hold its
			// own version of an inherited component, under a name of the greatest length.
			Prepare("manage_components", R"({"blueprint":")" + Child + R"(","operations":[{"action":"set_component_property","name":)" + Quote(Edge.Value)
				+ R"(,"property":"bHiddenInGame","value":"true"}]})", "");
		}
		else if (Kind == "add_variable")
		{
			Prepare("manage_blueprint", R"({"blueprint":")" + Parent + R"(","operations":[{"action":"set_variable_property","name":)" + Quote(Edge.Value)
				+ R"(,"property":"replication","value":"RepNotify"}]})", "");
		}
	}
	// The parent is compiled before the child that derives from it, and a second time on top of
	// its own fresh result. Each compile must succeed.
	for (const std::string& Blueprint : { Parent, Parent, Child }) { Prepare("compile", R"({"blueprint":")" + Blueprint + "\"}", ""); }
	SaveEverything();

	std::vector<FRead> AllReads = Reads();
	// The usual reads cover the parent with a limit of 100; these add the child and raise the
	// limit to 200, since the bisection has left many more members than an ordinary batch.
	for (const std::string& Blueprint : { Parent, Child })
	{
		AllReads.push_back({ "inspect_class", R"({"class_name":")" + Blueprint + "." + Blueprint.substr(Blueprint.rfind('/') + 1) + R"(_C","limit":200})" });
		AllReads.push_back({ "describe_graph", R"({"blueprint":")" + Blueprint + "\"}" });
	}
	ExpectReadsSurviveRestart("the boundary rows", AllReads);
}

TEST_F(FHostileFieldSweep, T3DKeysWithBlanksAroundTheirEqualsSignAreReadAsTheImporterReadsThem)
{
	// Every key the T3D name check reads, written with blanks around "=" (which the importer takes), holding a value no
	// engine name can hold: each text is refused, the host stays up, and the project loads cleanly afterwards.
	const std::string Long(1500, 'K');
	// The same long name in quotes. The lists below use both forms, because a key may be read
	// differently with a quoted and a bare value.
	const std::string Quoted = "\"" + Long + "\"";
	// Each entry is put into a pin that already has a valid PinId and PinName, so the long value
	// is the one thing wrong with it. The entries also cover names nested in brackets and the node
	// names inside links.
	const std::vector<std::string> PinMembers = {
		"PinId = " + Long, "PinName = " + Quoted, "Direction = " + Quoted, "PinType.PinCategory = " + Quoted, "PinType.PinSubCategory = " + Quoted,
		"PinType.PinSubCategoryObject = " + Quoted, "PinType.PinSubCategoryMemberReference = (MemberName = " + Quoted + ")", "PinType.PinValueType = (TerminalCategory = " + Quoted + ")",
		"PinType.ContainerType = " + Long, "PinType = (PinCategory = " + Quoted + ")", "PinType = (PinSubCategory = " + Long + ")", "DefaultObject = " + Quoted,
		"LinkedTo = (" + Long + " 33333333333333333333333333333333,)", "SubPins = (" + Long + " 33333333333333333333333333333333,)",
		"ParentPin = " + Long + " 33333333333333333333333333333333", "PersistentGuid = " + Long,
	};
	const std::vector<std::string> PropertyLines = {
		"FunctionReference = (MemberParent = " + Quoted + ",MemberName=\"PrintString\")", "FunctionReference = (MemberName = " + Quoted + ")",
		"VariableReference = (MemberName = " + Long + ")", "CustomFunctionName = " + Quoted, "NodeGuid = " + Long, "\"" + Long + "\" = 1",
	};
	const std::string Node = "Begin Object Class=/Script/BlueprintGraph.K2Node_CallFunction Name=\"K2Node_CallFunction_Blanks\"\n";
	std::vector<std::string> Texts;
	for (const std::string& Member : PinMembers) { Texts.push_back(Node + "   CustomProperties Pin (PinId=11111111111111111111111111111111,PinName=\"In\"," + Member + ")\nEnd Object\n"); }
	for (const std::string& Line : PropertyLines) { Texts.push_back(Node + "   " + Line + "\nEnd Object\n"); }
	// The object's own name is the last place to check. With 16 pin members and 6 property lines
	// this makes 23 texts.
	Texts.push_back("Begin Object Class=/Script/BlueprintGraph.K2Node_CallFunction Name=" + Quoted + "\nEnd Object\n");
	for (const std::string& Text : Texts)
	{
		const FAnswer Answer = Host.Call("inject_t3d", R"({"blueprint":"/Game/Blueprints/BP_Lamp","graph":"EventGraph","t3d":)" + Quote(Text) + "}");
		// Fatal, unlike the check of the refusal: without an answer the host may be gone, and the
		// remaining texts would all fail for that reason.
		ASSERT_FALSE(Answer.Json->IsNull()) << "no answer for: " << Text.substr(0, 200) << "\n" << Host.Output().substr(Host.Output().size() > 2000 ? Host.Output().size() - 2000 : 0);
		EXPECT_EQ(RefusalOf(Answer), "INVALID_T3D") << Text.substr(0, 200) << "\n" << Answer.Body.substr(0, 600);
	}
	// Reads() cannot be used here, as this test never calls PrepareBatch and the placeholders it
	// looks up are not set. The one read covers the graph the texts were aimed at, and the restart
	// also loads all assets and searches the log.
	ExpectReadsSurviveRestart("the T3D rows", { { "export_t3d", R"({"blueprint":"/Game/Blueprints/BP_Lamp","graph":"EventGraph"})" } });
}
