#pragma once
// The start window as data: its settings, its 32 units in description order and its bindings.
#include "platform/description.h"

namespace pellowin {

// 启动窗口
inline constexpr WindowId 启动窗口 = 0x52010001;

// Unit ids of 启动窗口, by their names in the description.
namespace unit {
inline constexpr UnitId 按钮3 = 0x1601008b;
inline constexpr UnitId 标签10 = 0x1601008a;
inline constexpr UnitId 超级链接框1 = 0x16010089;
inline constexpr UnitId 分组框1 = 0x16010088;
inline constexpr UnitId 标签9 = 0x16010087;
inline constexpr UnitId 时钟注关重 = 0x1601006a;
inline constexpr UnitId 按钮2 = 0x1601004d;
inline constexpr UnitId 按钮5 = 0x16010036;
inline constexpr UnitId 标签8 = 0x16010021;
inline constexpr UnitId 闹钟 = 0x16010020;
inline constexpr UnitId 重启1 = 0x1601001f;
inline constexpr UnitId 关机1 = 0x1601001e;
inline constexpr UnitId 注销1 = 0x1601001b;
inline constexpr UnitId 通用对话框1 = 0x1601001a;
inline constexpr UnitId 编辑框1 = 0x16010019;
inline constexpr UnitId 标签7 = 0x16010017;
inline constexpr UnitId 标签6 = 0x16010015;
inline constexpr UnitId 时钟1 = 0x16010014;
inline constexpr UnitId 现在时间 = 0x16010013;
inline constexpr UnitId 标签5 = 0x16010012;
inline constexpr UnitId 标签4 = 0x16010011;
inline constexpr UnitId 标签3 = 0x16010010;
inline constexpr UnitId 编辑框秒 = 0x1601000f;
inline constexpr UnitId 编辑框分 = 0x1601000e;
inline constexpr UnitId 编辑框时 = 0x1601000d;
inline constexpr UnitId 标签2 = 0x1601000a;
inline constexpr UnitId 标签1 = 0x16010009;
inline constexpr UnitId 小时 = 0x16010008;
inline constexpr UnitId 编辑框日 = 0x16010007;
inline constexpr UnitId 编辑框月 = 0x16010006;
inline constexpr UnitId 编辑框年 = 0x16010005;
inline constexpr UnitId 按钮1 = 0x16010002;
}  // namespace unit

// Built once; the framework builds the window from it.
const WindowDescription& StartWindowDescription();

}  // namespace pellowin
