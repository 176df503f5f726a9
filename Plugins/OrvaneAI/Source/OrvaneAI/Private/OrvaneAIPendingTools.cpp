// Tool handlers whose tool families are not part of this build yet. Each answers the failure envelope with
// "NOT_IMPLEMENTED"; a family that lands replaces its lines here with its own handlers.
#include "OrvaneAIModule.h"

#include "HttpServerRequest.h"

#define ORVANEAI_PENDING_TOOL(HandlerName, ToolName) \
	bool FOrvaneAIModule::HandlerName(const FHttpServerRequest&, const FHttpResultCallback& OnComplete) \
	{ \
		return AnswerNotImplemented(OnComplete, TEXT(ToolName)); \
	}

ORVANEAI_PENDING_TOOL(HandleEditGraph, "edit_graph")
ORVANEAI_PENDING_TOOL(HandleLayoutGraph, "layout_graph")
ORVANEAI_PENDING_TOOL(HandleManageStateMachine, "manage_state_machine")
ORVANEAI_PENDING_TOOL(HandleSearchAssets, "search_assets")
ORVANEAI_PENDING_TOOL(HandleGetReferences, "get_references")
ORVANEAI_PENDING_TOOL(HandleCreateAsset, "create_asset")
ORVANEAI_PENDING_TOOL(HandleManageAsset, "manage_asset")
ORVANEAI_PENDING_TOOL(HandleManageAnimation, "manage_animation")
ORVANEAI_PENDING_TOOL(HandleSearchNodes, "search_nodes")
ORVANEAI_PENDING_TOOL(HandleInsertNode, "insert_node")
ORVANEAI_PENDING_TOOL(HandleReadSource, "read_source")
ORVANEAI_PENDING_TOOL(HandleReadLogs, "read_logs")

#undef ORVANEAI_PENDING_TOOL
