// Tool handlers whose tool families are not part of this build yet. Each answers the failure envelope with
// "NOT_IMPLEMENTED"; a family that lands replaces its lines here with its own handlers.
#include "OrvaneAIModule.h"

#include "HttpServerRequest.h"

#define ORVANEAI_PENDING_TOOL(HandlerName, ToolName) \
	bool FOrvaneAIModule::HandlerName(const FHttpServerRequest&, const FHttpResultCallback& OnComplete) \
	{ \
		return AnswerNotImplemented(OnComplete, TEXT(ToolName)); \
	}

ORVANEAI_PENDING_TOOL(HandleExportT3D, "export_t3d")
ORVANEAI_PENDING_TOOL(HandleInjectT3D, "inject_t3d")
ORVANEAI_PENDING_TOOL(HandleCompile, "compile")
ORVANEAI_PENDING_TOOL(HandleDescribeGraph, "describe_graph")
ORVANEAI_PENDING_TOOL(HandleDescribeMaterial, "describe_material")
ORVANEAI_PENDING_TOOL(HandleMaterialOverview, "material_overview")
ORVANEAI_PENDING_TOOL(HandleCompileMaterial, "compile_material")
ORVANEAI_PENDING_TOOL(HandleCreateMaterialExpression, "create_material_expression")
ORVANEAI_PENDING_TOOL(HandleEditMaterial, "edit_material")
ORVANEAI_PENDING_TOOL(HandleCreateMaterialInstance, "create_material_instance")
ORVANEAI_PENDING_TOOL(HandleSetMaterialInstanceParameter, "set_material_instance_parameter")
ORVANEAI_PENDING_TOOL(HandleManageMaterial, "manage_material")
ORVANEAI_PENDING_TOOL(HandleDescribeWidget, "describe_widget")
ORVANEAI_PENDING_TOOL(HandleWidgetOverview, "widget_overview")
ORVANEAI_PENDING_TOOL(HandleEditWidget, "edit_widget")
ORVANEAI_PENDING_TOOL(HandleEditGraph, "edit_graph")
ORVANEAI_PENDING_TOOL(HandleLayoutGraph, "layout_graph")
ORVANEAI_PENDING_TOOL(HandleManageBlueprint, "manage_blueprint")
ORVANEAI_PENDING_TOOL(HandleManageComponents, "manage_components")
ORVANEAI_PENDING_TOOL(HandleManageStateMachine, "manage_state_machine")
ORVANEAI_PENDING_TOOL(HandleSearchAssets, "search_assets")
ORVANEAI_PENDING_TOOL(HandleGetReferences, "get_references")
ORVANEAI_PENDING_TOOL(HandleInspectClass, "inspect_class")
ORVANEAI_PENDING_TOOL(HandleCreateAsset, "create_asset")
ORVANEAI_PENDING_TOOL(HandleManageAsset, "manage_asset")
ORVANEAI_PENDING_TOOL(HandleManageAnimation, "manage_animation")
ORVANEAI_PENDING_TOOL(HandleSearchNodes, "search_nodes")
ORVANEAI_PENDING_TOOL(HandleInsertNode, "insert_node")
ORVANEAI_PENDING_TOOL(HandleReadSource, "read_source")
ORVANEAI_PENDING_TOOL(HandleReadLogs, "read_logs")
ORVANEAI_PENDING_TOOL(HandleAgentRun, "agent/run")
ORVANEAI_PENDING_TOOL(HandleAgentAnswer, "agent/answer")
ORVANEAI_PENDING_TOOL(HandleGetSession, "agent/session")
ORVANEAI_PENDING_TOOL(HandleBlueprintOverview, "blueprint_overview")

#undef ORVANEAI_PENDING_TOOL
