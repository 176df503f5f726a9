// Stand-in seam (not engine API): a pin and its T3D pin record, both ways. Undo records and package files carry
// a node's pins this way, and the editor's copy and paste writes and reads the same records.
#pragma once

#include "CoreMinimal.h"
#include "StandIn/T3DPinRecord.h"

class UEdGraphPin;
struct FEdGraphPinType;
class UObject;
class UEdGraphNode;

namespace UE::StandIn
{
	/** Every field of the pin, links as `<node name> <pin id>` (null and ownerless entries are left out). */
	ENGINE_API FT3DPinRecord MakeT3DPinRecord(const UEdGraphPin& Pin);
	/**
	 * The pin's line body exactly as AppendT3DPinRecord(MakeT3DPinRecord(Pin)) writes it, without making the record:
	 * an export writes thousands of pins.
	 */
	ENGINE_API void AppendT3DPinLine(const UEdGraphPin& Pin, FString& Out);
	/** Sets every field but the links (and sub-pin and parent references), which need the other nodes. Objects
	 *  named by the record are found or loaded; one that cannot be is kept as text on the pin. */
	ENGINE_API void ApplyT3DPinRecord(UEdGraphPin& Pin, const FT3DPinRecord& Record);
	/** A pin type and its record, both ways (objects found or loaded, or kept as text when they cannot be). */
	ENGINE_API FT3DPinType MakeT3DPinType(const FEdGraphPinType& Type);
	ENGINE_API void ApplyT3DPinType(FEdGraphPinType& Type, const FT3DPinType& Record);

	/**
	 * While one lives on a thread, the object texts made there for types (classes, structs, enums) are kept and
	 * reused: an export names the same few types in every pin. Nested scopes share the outermost one's texts.
	 */
	class ENGINE_API FScopedT3DExportTextCache
	{
	public:
		FScopedT3DExportTextCache();
		~FScopedT3DExportTextCache();
		FScopedT3DExportTextCache(const FScopedT3DExportTextCache&) = delete;
		FScopedT3DExportTextCache& operator=(const FScopedT3DExportTextCache&) = delete;

	private:
		bool bOwner;
	};

	/** The object's path name (not null), kept for the rest of an export when it is a type or a class default. */
	ENGINE_API FString MakeT3DPathName(const UObject* Object);
	/** Object reference text of the editor's newer form (`"<ClassPath>'<ObjectPath>'"`), `None` for null. */
	ENGINE_API FString MakeT3DObjectText(const UObject* Object);
	/** The object a reference names, found in memory or loaded; null for None and for what does not resolve. */
	ENGINE_API UObject* ResolveT3DObjectText(const FString& Raw);
	/** FText in the editor's text form: NSLOCTEXT with a key, a quoted string without one, empty for empty text. */
	ENGINE_API FString MakeT3DTextValue(const FText& Text);
	ENGINE_API FText ParseT3DTextValue(const FString& Raw);
}
