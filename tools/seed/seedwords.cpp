/*
 * Supplies the fixed word pools that the sample data is drawn from, a splitmix64-based Random, and
 * helpers that build names, phone numbers, plates, cent-rounded values and amounts in capital
 * numerals. Each pool is a function-local static. It is built on the first call and returned by
 * reference afterwards. Every helper draws only from the Random it is given, so the text depends
 * on the seed and on the order of the calls. Entries repeated in a pool make that entry more
 * likely to be picked.
 */
#include "seedwords.h"

#include <cmath>
#include <cstdio>

namespace zentavo::seedwords {

// Each call advances the state by a fixed odd step, and the two multiply-xorshift rounds scramble
// it so that neighbouring states give unrelated outputs.
std::uint64_t Random::next()
{
    // splitmix64
    std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Any n of 1 or less returns 0 without drawing, so picking from a one-entry pool leaves the
// sequence where it was.
int Random::below(int n)
{
    if (n <= 1)
        return 0;
    // Keeps the high 64 bits of draw × n, which maps the draw onto 0..n-1 without a modulo; e.g. a
    // draw of 2^63 with n = 10 gives 5.
    return int((static_cast<unsigned __int128>(next()) * std::uint64_t(n)) >> 64);
}

double Random::unit()
{
    // The top 53 bits scaled by 2^-53 give a multiple of 2^-53 in [0, 1), exactly representable as
    // a double.
    return double(next() >> 11) * 0x1.0p-53;
}

const std::vector<std::string> &studioWords()
{
    static const std::vector<std::string> v = {
        "金色", "年华", "维纳斯",   "蒙娜丽莎", "巴黎", "春天", "唯美",     "时尚", "新娘", "爱情",
        "海马", "薇薇", "米兰",     "纽约",     "东方", "皇家", "天使",     "印象", "左岸", "缘定",
        "花嫁", "罗马", "假日",     "旅拍",     "森林", "童话", "宝贝",     "阳光", "星空", "映像",
        "光影", "时光", "记忆",     "艺术",     "经典", "丽人", "佳人",     "卡米", "伊人", "名流",
        "水晶", "香榭", "普罗旺斯", "摩卡",     "玫瑰", "百合", "天长地久", "一生", "挚爱", "初见",
        "浪漫", "婚礼", "恋人",     "小时代",   "青春", "半岛", "蓝调",     "风尚", "尚品", "名门"};
    return v;
}

const std::vector<std::string> &studioKinds()
{
    static const std::vector<std::string> v = {"婚纱摄影", "影楼",     "儿童摄影", "摄影工作室",
                                               "艺术摄影", "婚纱会馆", "影像",     "写真馆",
                                               "照相馆",   "摄影"};
    return v;
}

const std::vector<std::string> &districts()
{
    static const std::vector<std::string> v = {
        "天河", "越秀", "海珠", "番禺", "白云", "黄埔", "荔湾", "花都", "南山", "福田",
        "罗湖", "宝安", "龙华", "龙岗", "禅城", "南海", "顺德", "东城", "南城", "莞城",
        "石龙", "虎门", "长安", "香洲", "斗门", "江海", "蓬江", "新会", "惠城", "惠阳"};
    return v;
}

const std::vector<std::string> &cities()
{
    static const std::vector<std::string> v = {"广州市", "深圳市", "佛山市", "东莞市", "珠海市",
                                               "江门市", "惠州市", "中山市", "肇庆市", "清远市"};
    return v;
}

const std::vector<std::string> &roads()
{
    static const std::vector<std::string> v = {
        "中山路",   "解放路",   "人民路", "建设路",   "文化路", "体育西路", "天河北路", "黄埔大道",
        "新华路",   "和平路",   "胜利路", "长江路",   "滨江路", "环市东路", "东风中路", "江南大道",
        "工业大道", "科技园路", "学府路", "沿江西路", "北京路", "上下九路", "迎宾路",   "金融街"};
    return v;
}

const std::vector<std::string> &surnames()
{
    static const std::vector<std::string> v = {
        "王", "李", "张", "刘", "陈", "杨",   "黄",   "赵",  "吴", "周", "徐", "孙", "马",
        "朱", "胡", "郭", "何", "林", "罗",   "高",   "郑",  "梁", "谢", "宋", "唐", "许",
        "韩", "冯", "邓", "曹", "彭", "曾",   "肖",   "田",  "董", "潘", "袁", "蔡", "蒋",
        "余", "于", "杜", "叶", "程", "魏",   "苏",   "吕",  "丁", "任", "卢", "姚", "沈",
        "钟", "姜", "崔", "谭", "陆", "范",   "汪",   "廖",  "石", "金", "韦", "贾", "夏",
        "付", "方", "邹", "熊", "白", "欧阳", "司徒", "诸葛"};
    return v;
}

const std::vector<std::string> &givenNames()
{
    static const std::vector<std::string> v = {
        "伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳", "杰", "娟",
        "涛", "明", "超", "秀", "霞", "平", "刚", "桂", "华", "飞", "鹏", "玲", "辉", "婷",
        "宇", "浩", "凯", "晨", "欣", "怡", "佳", "琪", "俊", "文", "斌", "雪", "梅", "琳",
        "倩", "晶", "瑶", "彤", "楠", "帆", "健", "龙", "波", "亮", "峰", "菲", "悦", "萌",
        "子", "思", "雨", "嘉", "家", "志", "建", "国", "海", "小", "晓", "春", "秋", "冬"};
    return v;
}

const std::vector<std::string> &roles()
{
    // Three of the nine entries are empty, so about a third of the picks add no role.
    static const std::vector<std::string> v = {"",       "",       "",       "摄影师", "(摄影)",
                                               "(后期)", "(化妆)", "工作室", "(主管)"};
    return v;
}

const std::vector<std::string> &shipping()
{
    // Three of seven entries are the same, so door delivery is chosen about 3/7 of the time.
    static const std::vector<std::string> v = {"送货上门", "送货上门", "送货上门", "快递",
                                               "客户自取", "物流托运", "同城快送"};
    return v;
}

const std::vector<std::string> &payment()
{
    // Monthly settlement takes three of the eight slots.
    static const std::vector<std::string> v = {"月结", "月结", "月结",   "现金",
                                               "转账", "微信", "支付宝", "预存扣款"};
    return v;
}

const std::vector<std::string> &customerRemarks()
{
    static const std::vector<std::string> v = {"周末不送货", "送货前电话联系", "加急客户",
                                               "VIP客户",    "只收现金",       "发票另开",
                                               "送至前台",   "月底对账"};
    return v;
}

const std::vector<std::string> &noteRemarks()
{
    static const std::vector<std::string> v = {
        "加急", "补片", "返工", "客户自取", "样册", "改尺寸", "重做封面", "赠送放大照", "先送后付"};
    return v;
}

const std::vector<std::string> &lineRemarks()
{
    static const std::vector<std::string> v = {"加急", "磨砂", "亮光", "覆膜", "烫金",
                                               "压纹", "对裱", "拼版", "赠品"};
    return v;
}

const std::vector<std::string> &origins()
{
    static const std::vector<std::string> v = {"本厂", "本厂", "广州", "东莞", "深圳", "外发"};
    return v;
}

const std::vector<Material> &materials()
{
    // Double braces because Material derives from Word: the outer pair initialises Material, and
    // the inner pair initialises its Word base as text, pinyin and wubi.
    static const std::vector<Material> v = {
        {{"水晶", "SJ", "IJ"}},         {{"杂志", "ZZ", "VF"}}, {{"木质", "MZ", "SR"}},
        {{"皮质", "PZ", "HR"}},         {{"陶瓷", "TC", "BU"}}, {{"亚克力", "YKL", "GDL"}},
        {{"金属", "JS", "QN"}},         {{"丝绒", "SR", "XX"}}, {{"布艺", "BY", "DA"}},
        {{"油画", "YH", "IG"}},         {{"韩式", "HS", "FA"}}, {{"欧式", "OS", "AA"}},
        {{"复古", "FG", "TD"}},         {{"简约", "JY", "TX"}}, {{"拉米拉", "LML", "ROR"}},
        {{"PVC", "PVC", "PVC"}},        {{"相纸", "XZ", "SX"}}, {{"银盐", "YY", "QF"}},
        {{"艺术微喷", "YSWP", "ASTK"}}, {{"绒面", "RM", "XD"}}};
    return v;
}

const std::vector<Form> &forms()
{
    // Fields follow Form's order: word, unit, pages, prints min and max, production price min and
    // max. For example, an album has pages, 10 to 30 spreads and costs 150 to 900 yuan.
    static const std::vector<Form> v = {{{"相册", "XC", "SM"}, "本", true, 10, 30, 150, 900},
                                        {{"相框", "XK", "SS"}, "个", false, 1, 1, 40, 400},
                                        {{"摆台", "BT", "RC"}, "个", false, 1, 2, 30, 200},
                                        {{"挂画", "GH", "RG"}, "幅", false, 1, 1, 80, 600},
                                        {{"台历", "TL", "CD"}, "本", true, 13, 13, 30, 120},
                                        {{"画册", "HC", "GM"}, "本", true, 8, 24, 100, 600},
                                        {{"封面", "FM", "FD"}, "个", false, 1, 1, 20, 150},
                                        {{"写真集", "XZJ", "PFW"}, "本", true, 10, 20, 120, 700},
                                        {{"入册照片", "RCZP", "TMJT"}, "张", false, 10, 60, 2, 10},
                                        {{"放大照", "FDZ", "YDJ"}, "张", false, 1, 4, 10, 120}};
    return v;
}

const std::vector<OutputSize> &sizes()
{
    // Each size is text, search code, then length and width in cm, with the longer side first;
    // some inch-pair sizes share dimensions with an 寸 size, e.g. 8x10 and 10寸.
    static const std::vector<OutputSize> v = {
        {"5寸", "5C", 12.7, 8.9},       {"6寸", "6C", 15.2, 10.2},
        {"7寸", "7C", 17.8, 12.7},      {"8寸", "8C", 20.3, 15.2},
        {"10寸", "10C", 25.4, 20.3},    {"12寸", "12C", 30.5, 25.4},
        {"14寸", "14C", 35.6, 27.9},    {"16寸", "16C", 40.6, 30.5},
        {"18寸", "18C", 45.7, 30.5},    {"20寸", "20C", 50.8, 40.6},
        {"24寸", "24C", 61, 50.8},      {"30寸", "30C", 76.2, 50.8},
        {"8x10", "8X10", 25.4, 20.3},   {"10x12", "10X12", 30.5, 25.4},
        {"11x14", "11X14", 35.6, 27.9}, {"12x12", "12X12", 30.5, 30.5},
        {"12x18", "12X18", 45.7, 30.5}, {"16x20", "16X20", 50.8, 40.6},
        {"20x24", "20X24", 61, 50.8},   {"20x30", "20X30", 76.2, 50.8},
        {"24x36", "24X36", 91.4, 61}};
    return v;
}

std::string personName(Random &r)
{
    std::string s = r.pick(surnames()) + r.pick(givenNames());
    // In 60% of names a second given character is added, giving a three-character name.
    if (r.chance(0.6))
        s += r.pick(givenNames());
    return s;
}

std::string zeroPadded(long long n, int width)
{
    char buf[32];
    // The * takes the width from the argument and the 0 flag pads with zeros, e.g. (42, 7) gives
    // "0000042"; a number longer than width is not cut.
    std::snprintf(buf, sizeof buf, "%0*lld", width, n);
    return buf;
}

std::string phone(Random &r)
{
    // One number in five is a landline of "020-8" plus seven digits; the rest are eleven-digit
    // mobiles made of a three-digit prefix and eight digits.
    if (r.chance(0.2))
        return "020-8" + zeroPadded(r.below(10000000), 7);
    static const char *prefixes[] = {"130", "133", "135", "136", "137", "138", "139", "150",
                                     "151", "158", "159", "186", "188", "189", "177", "199"};
    return std::string(prefixes[r.below(16)]) + zeroPadded(r.below(100000000), 8);
}

std::string plate(Random &r)
{
    static const char letters[] = "ABCDEFGHJKLMNPQRSTUVWXYZ";
    static const char *regions[] = {"粤A", "粤B", "粤E", "粤S", "粤C", "粤J"};
    std::string s = regions[r.below(6)];
    for (int i = 0; i < 5; ++i) {
        // Only positions 1 and 2 may become letters, at 30% each. Positions 0, 3 and 4 are always
        // digits, and the chance is drawn only for positions 1 and 2.
        if (i > 0 && i < 3 && r.chance(0.3))
            s += letters[r.below(24)];
        else
            s += char('0' + r.below(10));
    }
    return s;
}

double cents(double x)
{
    // Under the default rounding mode a product that is exactly .5 goes to the even cent, e.g.
    // 12.5 becomes 12; the result is a double again, so it need not be exact in binary.
    return std::nearbyint(x * 100.0) / 100.0;
}

std::string amountCapitals(double amount)
{
    static const char *digits[] = {"零", "壹", "贰", "叁", "肆", "伍", "陆", "柒", "捌", "玖"};
    static const char *units[] = {"", "拾", "佰", "仟"};
    static const char *groups[] = {"", "万", "亿", "万亿"};
    static const int powers[] = {1, 10, 100, 1000};
    // Works on whole cents of the absolute value, e.g. 10050.30 gives total 1005030, yuan 10050,
    // jiao 3 and fen 0.
    const long long total = std::llround(std::fabs(cents(amount)) * 100.0);
    const long long yuan = total / 100;
    const int jiao = int(total / 10 % 10);
    const int fen = int(total % 10);
    // The sign is written only when the rounded value is non-zero, so a tiny negative amount still
    // reads "零圆整". start marks where the digits begin, so the sign is never taken for a written
    // digit.
    std::string s = amount < 0 && total > 0 ? "负" : "";
    const size_t start = s.size();
    if (yuan > 0) {
        std::vector<int> g;
        // Splits yuan into four-digit groups, lowest first; 10050 gives [50, 1].
        for (long long y = yuan; y > 0; y /= 10000)
            g.push_back(int(y % 10000));
        bool zero = false;
        for (int gi = int(g.size()) - 1; gi >= 0; --gi) {
            // An all-zero group writes nothing, not even its group word, but it asks for 零 before
            // the next digit: 100000001 gives groups [1, 0, 1] and reads "壹亿零壹圆".
            if (g[size_t(gi)] == 0) {
                zero = true;
                continue;
            }
            for (int d = 3; d >= 0; --d) {
                const int digit = g[size_t(gi)] / powers[d] % 10;
                if (digit == 0) {
                    // Zeros before the first written digit are dropped. A later zero asks for a
                    // single 零, so 10050 reads "壹万零伍拾".
                    zero = s.size() > start;
                    continue;
                }
                if (zero)
                    s += digits[0];
                zero = false;
                s += digits[digit];
                s += units[d];
            }
            s += groups[gi];
        }
        s += "圆";
    }
    if (jiao == 0 && fen == 0)
        return s.size() > start ? s + "整" : s + "零圆整";
    if (jiao > 0)
        s += std::string(digits[jiao]) + "角";
    else if (yuan > 0)
        s += digits[0];
    if (fen > 0)
        s += std::string(digits[fen]) + "分";
    else
        s += "整";
    return s;
}

} // namespace zentavo::seedwords
