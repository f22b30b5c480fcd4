// Run description of the TI file type (0x02020000) of the zub library: the general run
// description's numbers and first ten texts, then a subtitle and three comment lines instead
// of temperature and field. Bound to its secID by the factory (zub_new.cpp).
#include "zub.h"

int ZUB_SEC_KVR_TI_RUN_DESC_proc(ZUB_OPT op, BUF* buf, ZUB_CORE* rec) {
    auto* desc = static_cast<ZUB_SEC_KVR_TI_RUN_DESC*>(rec);
    const int head = zub_run_desc_common(op, buf, desc, "ZUB_SEC_KVR_TI_RUN_DESC");
    ZUB_STR* strings[] = {&desc->subtitle, &desc->comment1, &desc->comment2, &desc->comment3};
    static const char* const labels[] = {"subtitle", "comment1", "comment2", "comment3"};
    switch (op) {
    case ZUB_ENCODE:
        for (ZUB_STR* s : strings) encode_str(buf, *s);
        return 1;
    case ZUB_DECODE:
        for (ZUB_STR* s : strings) decode_str(buf, s);
        return 1;
    case ZUB_FREE:
        for (ZUB_STR* s : strings) s->reset();
        return 1;
    case ZUB_GET_SIZE: {
        std::uint32_t size = static_cast<std::uint32_t>(head);
        for (ZUB_STR* s : strings) size += zub_str_size(*s);
        return static_cast<int>(size);
    }
    case ZUB_SHOW:
        for (int i = 0; i < 4; ++i) zub_show_string(labels[i], *strings[i]);
        return 1;
    }
    return 1;
}
