#pragma once
// The program's own texts, as GBK bytes. tools/gbk_literal.py makes a literal from UTF-8.

namespace pellowin::texts {

// The maker's site, as a bare host name.
// vel.test
inline constexpr char kSiteHost[] = "vel.test";

// The link bar's target.
// https://vel.test/
inline constexpr char kSiteLink[] = "https://vel.test/";

// Pellowin - Velmora软件站|vel.test
inline constexpr char kWindowTitle[] = "Pellowin - Velmora\xC8\xED\xBC\xFE\xD5\xBE|vel.test";

// 80 bytes; the 0x1F is drawn as whatever the font shows for it.
// Velmora软件站 <US>(vel.test) 与你分享一切精品软件    | Velmora软件站分享 | 欢迎传播
inline constexpr char kLinkBarCaption[] =
    "Velmora\xC8\xED\xBC\xFE\xD5\xBE \x1F(vel.test) \xD3\xEB\xC4\xE3\xB7\xD6\xCF\xED"
    "\xD2\xBB\xC7\xD0\xBE\xAB\xC6\xB7\xC8\xED\xBC\xFE    | Velmora\xC8\xED\xBC\xFE"
    "\xD5\xBE\xB7\xD6\xCF\xED | \xBB\xB6\xD3\xAD\xB4\xAB\xB2\xA5";

// 输入时
inline constexpr char kPromptHour[] = "\xCA\xE4\xC8\xEB\xCA\xB1";

// 输入分
inline constexpr char kPromptMinute[] = "\xCA\xE4\xC8\xEB\xB7\xD6";

// 输入秒
inline constexpr char kPromptSecond[] = "\xCA\xE4\xC8\xEB\xC3\xEB";

// Velmora提示：请设置时间
inline constexpr char kAskForTime[] =
    "Velmora\xCC\xE1\xCA\xBE\xA3\xBA\xC7\xEB\xC9\xE8\xD6\xC3\xCA\xB1\xBC\xE4";

// 注销设置成功
inline constexpr char kLogOffArmed[] = "\xD7\xA2\xCF\xFA\xC9\xE8\xD6\xC3\xB3\xC9\xB9\xA6";

// 关机设置成功
inline constexpr char kShutDownArmed[] = "\xB9\xD8\xBB\xFA\xC9\xE8\xD6\xC3\xB3\xC9\xB9\xA6";

// 重启设置成功
inline constexpr char kRestartArmed[] = "\xD6\xD8\xC6\xF4\xC9\xE8\xD6\xC3\xB3\xC9\xB9\xA6";

// Velmora恭喜你，闹钟已经设置成功
inline constexpr char kAlarmArmed[] =
    "Velmora\xB9\xA7\xCF\xB2\xC4\xE3\xA3\xAC\xC4\xD6\xD6\xD3\xD2\xD1\xBE\xAD\xC9\xE8"
    "\xD6\xC3\xB3\xC9\xB9\xA6";

// 请选择闹种的提醒歌曲或设置时间
inline constexpr char kAskForSongOrTime[] =
    "\xC7\xEB\xD1\xA1\xD4\xF1\xC4\xD6\xD6\xD6\xB5\xC4\xCC\xE1\xD0\xD1\xB8\xE8\xC7\xFA"
    "\xBB\xF2\xC9\xE8\xD6\xC3\xCA\xB1\xBC\xE4";

// MP3文件|*.mp3
inline constexpr char kMp3Filter[] = "MP3\xCE\xC4\xBC\xFE|*.mp3";

// Velmora提示
inline constexpr char kAboutTitle[] = "Velmora\xCC\xE1\xCA\xBE";

// Velmora软件站|vel.test 提供分享!<CR LF>详细操作和更多Velmora原创作品请登陆:vel.test
inline constexpr char kAboutText[] =
    "Velmora\xC8\xED\xBC\xFE\xD5\xBE|vel.test \xCC\xE1\xB9\xA9\xB7\xD6\xCF\xED!\x0D"
    "\x0A\xCF\xEA\xCF\xB8\xB2\xD9\xD7\xF7\xBA\xCD\xB8\xFC\xB6\xE0Velmora\xD4\xAD\xB4"
    "\xB4\xD7\xF7\xC6\xB7\xC7\xEB\xB5\xC7\xC2\xBD:vel.test";

}  // namespace pellowin::texts
